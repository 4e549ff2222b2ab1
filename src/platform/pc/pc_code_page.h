// Typed characters as the PC's code page 437 holds them: the BIOS delivers a
// key's character as one byte of that code page, so text typed in any keyboard
// layout reaches the program as the byte a DOS keyboard driver would give.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "shared/byte_string.h"

namespace noctivor::platform::pc {

// The code page 437 byte of a Unicode character; nothing for control
// characters and characters the code page lacks.
std::optional<std::uint8_t> PcCodeOf(char32_t character);

// Every character of a UTF-8 text that has a code page byte, in order, as one
// key string each; malformed sequences and characters without one are skipped.
std::vector<ByteString> PcKeysOfText(std::string_view utf8);

}  // namespace noctivor::platform::pc
