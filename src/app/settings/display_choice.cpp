#include "app/settings/display_choice.h"

#include <algorithm>

#include "shared/quoted_text.h"

namespace noctivor::app::settings {
namespace {

struct NamedKind {
    const char* name;
    std::optional<DisplayKind> kind;  // nothing for auto
};

constexpr NamedKind kNamedKinds[] = {
    {"auto", std::nullopt},
    {"window", DisplayKind::kWindow},
    {"terminal", DisplayKind::kTerminal},
    {"headless", DisplayKind::kHeadless},
};

std::string WhyNoWindow(const Environment& environment) {
    if (environment.windowsDesktop) return "no window could be opened on the Windows desktop";
    const std::string x11 = environment.Get("DISPLAY").value_or("");
    const std::string wayland = environment.Get("WAYLAND_DISPLAY").value_or("");
    if (x11.empty() && wayland.empty()) return "no display server is named (DISPLAY and WAYLAND_DISPLAY are unset)";
    const std::string named = !x11.empty() ? "DISPLAY=" + Quoted(x11) : "WAYLAND_DISPLAY=" + Quoted(wayland);
    return "the display server " + named + " could not be reached";
}

// Named, the controlling terminal was tried too; else only standard input and output.
std::string WhyNoTerminal(const Environment& environment, bool named) {
    const bool terminal = environment.stdinIsTerminal && environment.stdoutIsTerminal;
    if (!named && !terminal) return "standard input and output are not a terminal";
    const auto term = environment.Get("TERM");
    if (!term || term->empty()) return "TERM is unset";
    if (*term == "dumb") return "TERM is dumb, which cannot draw";
    if (named) return "there is no terminal on standard input and output, and no controlling terminal";
    return "standard input and output are not a terminal";
}

}  // namespace

const std::vector<std::string>& DisplayNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const NamedKind& named : kNamedKinds) all.emplace_back(named.name);
        return all;
    }();
    return names;
}

std::string DisplayNamesInWords() {
    const std::vector<std::string>& names = DisplayNames();
    std::string words;
    for (std::size_t at = 0; at < names.size(); ++at) {
        if (at > 0) words += at + 1 == names.size() ? " or " : ", ";
        words += names[at];
    }
    return words;
}

bool IsDisplayName(const std::string& name) {
    const std::vector<std::string>& names = DisplayNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

DisplayChoice ChooseDisplay(const std::optional<std::string>& option, const Environment& environment) {
    const std::string wanted = option ? *option : environment.Get("NOCTIVOR_DISPLAY").value_or("");
    DisplayChoice choice;
    if (!wanted.empty() && !IsDisplayName(wanted)) {
        choice.problem = "NOCTIVOR_DISPLAY must be " + DisplayNamesInWords() + ", not " + QuotedAlways(wanted);
        return choice;
    }
    for (const NamedKind& named : kNamedKinds) {
        if (named.kind && wanted == named.name) {
            choice.candidates = {*named.kind};
            choice.named = true;
        }
    }
    choice.whyNoWindow = WhyNoWindow(environment);
    choice.whyNoTerminal = WhyNoTerminal(environment, choice.named);
    if (choice.named) return choice;
    const bool hasDisplayServer = environment.windowsDesktop || !environment.Get("DISPLAY").value_or("").empty() ||
                                  !environment.Get("WAYLAND_DISPLAY").value_or("").empty();
    if (hasDisplayServer) choice.candidates.push_back(DisplayKind::kWindow);
    if (environment.stdinIsTerminal && environment.stdoutIsTerminal) {
        choice.candidates.push_back(DisplayKind::kTerminal);
    }
    // With neither, nothing is tried (the window's libraries would only print
    // their own complaints): entering the mode fails with the fatal report, as
    // it would on a PC without a VGA.
    return choice;
}

std::string WindowVideoDrivers(const Environment& environment) {
    if (const auto forced = environment.Get("NOCTIVOR_SDL_VIDEODRIVER")) return *forced;
    // Only Windows' own: X11 variables that Wine passes on name nothing there.
    if (environment.windowsDesktop) return "windows";
    const bool x11 = !environment.Get("DISPLAY").value_or("").empty();
    const bool wayland = !environment.Get("WAYLAND_DISPLAY").value_or("").empty();
    // Without a name, Wayland's library looks for its default socket in
    // XDG_RUNTIME_DIR, and complains when that is unset.
    const bool waylandDefault = !x11 && !wayland && !environment.Get("XDG_RUNTIME_DIR").value_or("").empty();
    if (x11 && wayland) return "x11,wayland";
    if (x11) return "x11";
    if (wayland || waylandDefault) return "wayland";
    return "";
}

bool WindowIsOnADesktop(const Environment& environment) {
    return DriversReachADesktop(WindowVideoDrivers(environment));
}

bool DriversReachADesktop(const std::string& drivers) {
    std::size_t start = 0;
    while (start <= drivers.size()) {
        const std::size_t comma = drivers.find(',', start);
        const std::string driver =
            drivers.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (driver == "x11" || driver == "wayland" || driver == "windows") return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

std::string WhyNoDisplay(const DisplayChoice& choice, const std::string& windowReason) {
    const std::string noWindow = windowReason.empty() ? choice.whyNoWindow : windowReason;
    if (choice.Names(DisplayKind::kWindow)) return noWindow;
    if (choice.Names(DisplayKind::kTerminal)) return choice.whyNoTerminal;
    return noWindow + ", and " + choice.whyNoTerminal;
}

}  // namespace noctivor::app::settings
