#include "backends/window/utf8_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>

#include "shared/utf8_sequence.h"

namespace noctivor::backends::window {

bool IsUtf8CodeSet(const std::string& codeSet) {
    std::string folded;
    for (char c : codeSet) {
        if (c == '-' || c == '_') continue;
        folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return folded == "utf8";
}

std::string AsciiTitle(const std::string& utf8) {
    std::string ascii;
    for (std::size_t at = 0; at < utf8.size();) {
        std::uint32_t point = 0;
        const std::size_t length = Utf8SequenceAt(utf8, at, point);
        if (length == 1) {
            ascii += utf8[at];
        } else {
            ascii += point == 0x2013 || point == 0x2014 ? '-' : '?';
        }
        at += length == 0 ? 1 : length;
    }
    return ascii;
}

Utf8CharacterType::Utf8CharacterType() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    previous_ = current != nullptr ? current : "C";
    for (const char* name : {"", "C.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) != nullptr && IsUtf8CodeSet(nl_langinfo(CODESET))) {
            active_ = true;
            return;
        }
    }
    std::setlocale(LC_CTYPE, previous_.c_str());
}

Utf8CharacterType::~Utf8CharacterType() {
    if (active_) std::setlocale(LC_CTYPE, previous_.c_str());
}

}  // namespace noctivor::backends::window
