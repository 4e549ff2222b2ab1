// One UTF-8 sequence read from a byte string: what the notes and the titles
// both need to tell text a terminal shows from bytes it must not be given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace noctivor {

// The length of the valid UTF-8 sequence at `at` (1 for ASCII), its code
// point in `point`; 0 when there is none: a stray continuation byte, an
// overlong form, a surrogate, a code point past U+10FFFF, a sequence cut short.
inline std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at, std::uint32_t& point) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    if (bytes.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        point = (point << 6) | (byte(at + i) & 0x3Fu);
    }
    const std::uint32_t smallest = length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u;
    if (point < smallest || point > 0x10FFFFu || (point >= 0xD800u && point <= 0xDFFFu)) return 0;
    return length;
}

// Whether a code point is a C0 or C1 control, or DEL, which terminals obey
// rather than show.
inline bool IsControl(std::uint32_t point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

}  // namespace noctivor
