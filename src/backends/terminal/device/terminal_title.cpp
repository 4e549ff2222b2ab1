#include "backends/terminal/device/terminal_title.h"

#include <string_view>

namespace noctivor::backends::terminal::device {
namespace {

// Terminals that set their window's title from OSC 2 and keep xterm's title
// stack, known by the first part of TERM; tmux and screen give the title to
// the pane and to the terminal outside.
bool NamedAsTakingTitles(std::string_view term) {
    const std::string_view family = term.substr(0, term.find('-'));
    for (std::string_view known : {"xterm", "tmux", "screen", "rxvt", "kitty", "alacritty", "foot", "wezterm",
                                   "contour", "konsole", "gnome", "vte", "putty", "st", "mintty", "iterm2"}) {
        if (family == known) return true;
    }
    return false;
}

}  // namespace

bool TerminalTakesTitles(const std::string& term, const TerminfoEntry& entry) {
    if (term.empty()) return false;
    return NamedAsTakingTitles(term) || entry.HasExtendedFlag("XT");
}

TitleSequences TitleSequencesFor(const std::string& term, const TerminfoEntry& entry, const std::string& title) {
    if (!TerminalTakesTitles(term, entry)) return {};
    // CSI 22;0 t pushes icon and window title, CSI 23;0 t pops both; OSC 2 sets
    // the window title, ended by ST.
    return {"\x1b[22;0t\x1b]2;" + title + "\x1b\\", "\x1b[23;0t"};
}

}  // namespace noctivor::backends::terminal::device
