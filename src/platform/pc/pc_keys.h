// Keys as the PC BIOS keyboard call delivers them: one byte for a key with a
// character, the bytes 0 and the scan code for the others. Shared by every
// backend that reads a real keyboard, so the table exists once.
#pragma once

#include <optional>

#include "shared/byte_string.h"

namespace noctivor::platform::pc {

enum class PcKey {
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kF7,
    kF8,
    kF9,
    kF10,
    kF11,
    kF12,  // only the enhanced BIOS call knows these
    kHome,
    kUp,
    kPageUp,
    kLeft,
    kRight,
    kEnd,
    kDown,
    kPageDown,
    kInsert,
    kDelete,
    kTab,
};

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The key string of an extended key, or nothing for a key (or combination)
// the classic BIOS call does not know, which the keyboard then drops.
std::optional<ByteString> ExtendedKeyString(PcKey key, KeyModifiers modifiers);

// Alt with a letter (either case) or a digit: code 0 and that key's scan code.
std::optional<ByteString> AltKeyString(char character);

// Ctrl with a letter (either case): codes 1 to 26.
std::optional<ByteString> CtrlLetterString(char letter);

// Enter is 13 and Backspace 8; with Ctrl they are a line feed (10) and a DEL
// (127); with Alt they are keys only the enhanced call knows: nothing.
std::optional<ByteString> EnterKeyString(KeyModifiers modifiers);
std::optional<ByteString> BackspaceKeyString(KeyModifiers modifiers);

}  // namespace noctivor::platform::pc
