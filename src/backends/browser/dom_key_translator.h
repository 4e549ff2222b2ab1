// The page's keydown events as the classic BIOS keyboard call delivers keys.
// Named keys and combinations go through the shared scan-code table; printable
// characters come from the event's `key`, so every keyboard layout works, and
// reach the program as code page 437 bytes.
#pragma once

#include <string>
#include <vector>

#include "shared/byte_string.h"

namespace noctivor::backends::browser {

// What the page passes on of one keydown event.
struct DomKeyEvent {
    std::string key;   // KeyboardEvent.key: "a", "A", "é", "Enter", "ArrowUp", "F1" ...
    std::string code;  // KeyboardEvent.code: the physical key, "KeyA", "Digit1" ...
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altGraph = false;  // AltGr held: its Ctrl and Alt type a character, not a combination
};

// The key strings of one event, usually one; none for keys the BIOS drops
// (modifiers alone, F11 and F12, Pause, Ctrl-Break, unknown combinations).
std::vector<ByteString> KeysOfDomEvent(const DomKeyEvent& event);

}  // namespace noctivor::backends::browser
