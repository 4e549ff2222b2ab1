// One boolean of the terminal's compiled terminfo entry, read straight from
// the file: the RGB flag says a terminal takes 24-bit colours, and reading it
// here spares a dependency on a terminfo library for one bit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/environment.h"

namespace noctivor::backends::terminal {

// Where terminfo entries are looked for, in order: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS (an empty item standing for the system places), the system places.
std::vector<std::string> TerminfoDirectories(const app::Environment& environment);

// True when the compiled entry (either the 16-bit or the 32-bit number format)
// has the extended boolean `name`; false for anything malformed.
bool CompiledEntryHasExtendedFlag(std::string_view entry, std::string_view name);

// The extended boolean `name` of the entry of `term`; false when no entry is found.
bool TerminfoHasFlag(const app::Environment& environment, const std::string& term, std::string_view name);

}  // namespace noctivor::backends::terminal
