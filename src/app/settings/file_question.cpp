#include "app/settings/file_question.h"

#include "shared/quoted_text.h"

namespace noctivor::app::settings {
namespace {

constexpr const char* kTitle = "Where is DUSKVEIL.CFG?";

bool IsPrintablePath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    for (char c : path) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F) return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

DriveStep DriveStepFor(const DriveLookup& lookup) {
    if (lookup.named || lookup.create || !lookup.windowFirst || !lookup.desktop) return DriveStep::kAsGiven;
    if (lookup.rememberedHasFile) return DriveStep::kRemembered;
    if (lookup.defaultHasFile) return DriveStep::kAsGiven;
    return DriveStep::kAsk;
}

std::vector<Chooser> ChoosersInOrder(const ChooserFacts& facts) {
    std::vector<Chooser> choosers;
    if (facts.portal) choosers.push_back({ChooserKind::kPortal, ""});
    std::vector<Chooser> external;
    if (facts.zenity) external.push_back({ChooserKind::kZenity, *facts.zenity});
    if (facts.kdialog) external.push_back({ChooserKind::kKdialog, *facts.kdialog});
    // XDG_CURRENT_DESKTOP is a colon-separated list, "KDE" among its names on Plasma.
    const bool kde = (":" + facts.desktop + ":").find(":KDE:") != std::string::npos;
    if (kde && external.size() == 2) std::swap(external[0], external[1]);
    choosers.insert(choosers.end(), external.begin(), external.end());
    return choosers;
}

std::optional<std::string> FindOnPath(const std::string& name, const std::string& pathVariable,
                                      const std::function<bool(const std::string&)>& isExecutable) {
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
        const std::size_t colon = pathVariable.find(':', start);
        const std::string folder =
            pathVariable.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
            if (isExecutable(candidate)) return candidate;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::nullopt;
}

std::vector<std::string> ChooserCommand(const Chooser& chooser, const std::string& folder) {
    const std::string start = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    switch (chooser.kind) {
        case ChooserKind::kZenity:
            return {chooser.program,
                    "--file-selection",
                    std::string("--title=") + kTitle,
                    "--filename=" + start,
                    "--file-filter=DUSKVEIL.CFG | [Dd][Uu][Ss][Kk][Vv][Ee][Ii][Ll].[Cc][Ff][Gg]",
                    "--file-filter=All files | *"};
        case ChooserKind::kKdialog:
            return {chooser.program,     "--title", kTitle,
                    "--getopenfilename", start,     "DUSKVEIL.CFG (DUSKVEIL.CFG duskveil.cfg Duskveil.cfg)"};
        case ChooserKind::kPortal:
            break;
    }
    return {};
}

std::optional<std::string> ChosenPath(const std::string& printed) {
    if (printed.empty() || printed.back() != '\n') return std::nullopt;
    const std::string path = printed.substr(0, printed.size() - 1);
    if (!IsPrintablePath(path)) return std::nullopt;
    return path;
}

std::optional<std::string> PathOfFileUri(const std::string& uri) {
    std::string rest;
    if (uri.rfind("file:///", 0) == 0) {
        rest = uri.substr(7);
    } else if (uri.rfind("file://localhost/", 0) == 0) {
        rest = uri.substr(16);
    } else {
        return std::nullopt;
    }
    std::string path;
    for (std::size_t at = 0; at < rest.size(); ++at) {
        if (rest[at] != '%') {
            path += rest[at];
            continue;
        }
        if (at + 2 >= rest.size()) return std::nullopt;
        const int high = HexValue(rest[at + 1]), low = HexValue(rest[at + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        at += 2;
    }
    if (!IsPrintablePath(path)) return std::nullopt;
    return path;
}

std::string NoChooserNote(const std::string& folder) {
    return "no password file was found in " + Quoted(folder) +
           ", and no file chooser could be shown to ask where it is: open DUSKVEIL.CFG from the file manager with "
           "\"Open with noctivor\", or start noctivor with its folder (noctivor -C DIR)";
}

std::string NotChosenNote() { return "no password file was chosen; nothing was changed"; }

std::string RememberedNote(DriveOrigin origin, const std::string& file) {
    switch (origin) {
        case DriveOrigin::kChosen:
            return "; its folder is opened next time noctivor starts without one (remembered in " + Quoted(file) + ")";
        case DriveOrigin::kRemembered:
            return " (its folder remembered in " + Quoted(file) + ")";
        case DriveOrigin::kGiven:
            break;
    }
    return {};
}

}  // namespace noctivor::app::settings
