// Ctrl-F9, the host key, as the terminal sends it, worked out from its
// terminfo entry: F9's sequence with Ctrl added as the entry's own
// Ctrl-modified editing keys add it (xterm: CSI 20 ; 5 ~, rxvt: CSI 20 ^).
#pragma once

#include <string>

#include "backends/terminal/device/terminfo_entry.h"

namespace noctivor::backends::terminal::keys {

struct HostKeySequence {
    std::string bytes;       // empty when the entry has no F9 to go by
    int functionNumber = 0;  // the function key of the entry that sends it (33 in xterm, 31 in rxvt); 0: none
};

HostKeySequence HostKeySequenceOf(const device::TerminfoEntry& entry);

}  // namespace noctivor::backends::terminal::keys
