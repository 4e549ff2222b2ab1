// Counted byte strings with the original's text order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace noctivor {

// A counted string of bytes. std::string compares through char_traits<char>,
// whose ordering is defined on unsigned char, so comparison is byte by byte by
// unsigned code with the shorter string first where one begins the other:
// exactly the original's text order.
using ByteString = std::string;

// The unsigned code of a byte.
constexpr std::uint8_t CodeOf(char byte) { return static_cast<std::uint8_t>(byte); }

// The one-byte string of a code.
inline ByteString CharOf(std::uint8_t code) { return ByteString(1, static_cast<char>(code)); }

// Code of the first byte, or -1 for the empty string.
constexpr int FirstCode(std::string_view text) { return text.empty() ? -1 : CodeOf(text.front()); }

// Text order: true when a sorts before b.
constexpr bool TextLess(std::string_view a, std::string_view b) { return a < b; }

// Upper-casing changes only a..z (97..122) into A..Z (65..90).
constexpr std::uint8_t UpperCode(std::uint8_t code) {
    return (code >= 97 && code <= 122) ? static_cast<std::uint8_t>(code - 32) : code;
}

inline ByteString UpperCase(std::string_view text) {
    ByteString result(text);
    for (char& byte : result) byte = static_cast<char>(UpperCode(CodeOf(byte)));
    return result;
}

}  // namespace noctivor
