// libtermkey's decoded keys as the classic BIOS keyboard call delivers them.
#pragma once

#include <termkey.h>

#include <optional>

#include "shared/byte_string.h"

namespace noctivor::backends::terminal::keys {

// The PC key string of one decoded key, or nothing for a key the classic BIOS
// call does not deliver (F11, F12, mouse reports, characters outside ASCII ...),
// which the keyboard then drops.
std::optional<ByteString> PcKeyOfTermKey(const TermKeyKey& key);

// Ctrl-F9, the host key: the keyboard ends the run on it instead of handing
// it on. Terminals send it as F9 with Ctrl, or as the function key
// `hostFunctionNumber` of their terminfo entry (F33 in xterm's, F31 in rxvt's;
// 0: none).
bool IsHostKey(const TermKeyKey& key, int hostFunctionNumber);

}  // namespace noctivor::backends::terminal::keys
