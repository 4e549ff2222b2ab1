// The title of the terminal's window during a run. Terminals that take a title
// (xterm and those that follow it) keep a stack of them: the one there is
// pushed before ours is set, and popped back at the end, so nothing of ours
// stays behind. The Linux console and other terminals without titles get none.
#pragma once

#include <string>

#include "backends/terminal/device/terminfo_entry.h"

namespace noctivor::backends::terminal::device {

struct TitleSequences {
    std::string set;       // push the old title, set ours; empty without titles
    std::string giveBack;  // pop the old title; empty without titles
};

// Whether the terminal named by TERM takes a title: its terminfo `entry` says
// so for xterm-likes (the XT flag), TERM for the others that follow xterm in this.
bool TerminalTakesTitles(const std::string& term, const TerminfoEntry& entry);

// `title` must be printable already (app::settings::RunTitle makes it so).
TitleSequences TitleSequencesFor(const std::string& term, const TerminfoEntry& entry, const std::string& title);

}  // namespace noctivor::backends::terminal::device
