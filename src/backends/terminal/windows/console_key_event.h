// A key record as a Windows console's ReadConsoleInputW gives it (the
// KEY_EVENT_RECORD), held in plain types so that its translation builds and
// is tested on every host. The values are Windows' own; the console's
// keyboard checks them against <windows.h>.
#pragma once

#include <cstdint>

namespace noctivor::backends::terminal::windows {

struct ConsoleKeyEvent {
    bool down = true;
    std::uint16_t repeat = 1;
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    char16_t character = 0;  // what the keyboard's layout typed, AltGr and dead keys included; 0 for none
    std::uint32_t controlKeys = 0;
};

// Virtual key codes (VK_...). Letters and digits are their capital ASCII codes.
namespace virtual_keys {
constexpr std::uint16_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11, kMenu = 0x12,
                        kPause = 0x13, kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22, kEnd = 0x23,
                        kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kInsert = 0x2D,
                        kDelete = 0x2E, kF1 = 0x70, kF9 = 0x78, kF12 = 0x7B, kOemMinus = 0xBD;
}  // namespace virtual_keys

// The dwControlKeyState bits.
namespace control_keys {
constexpr std::uint32_t kRightAlt = 0x01, kLeftAlt = 0x02, kRightCtrl = 0x04, kLeftCtrl = 0x08, kShift = 0x10,
                        kNumLock = 0x20, kScrollLock = 0x40, kCapsLock = 0x80, kEnhanced = 0x100;
}  // namespace control_keys

}  // namespace noctivor::backends::terminal::windows
