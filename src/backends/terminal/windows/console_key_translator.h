// A Windows console's key records as the classic BIOS keyboard call delivers
// keys: the keys that have a character in it from the character the
// keyboard's layout typed, the others from the virtual key.
#pragma once

#include <vector>

#include "backends/terminal/windows/console_key_event.h"
#include "shared/byte_string.h"

namespace noctivor::backends::terminal::windows {

struct ConsoleKeyMeaning {
    std::vector<ByteString> keys;  // as often as the record repeats; often none
    bool hostKey = false;          // Ctrl-F9: ends the run, never the program's
};

// Presses give keys; a release gives one only when it carries a character,
// as the release of Alt does after Alt with the keypad's digits (the
// console composes that character itself). Ctrl-C and Ctrl-Break never come
// as records: the console makes them its stop events.
ConsoleKeyMeaning TranslateConsoleKey(const ConsoleKeyEvent& event);

}  // namespace noctivor::backends::terminal::windows
