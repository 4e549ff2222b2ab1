#include "app/run_title.h"

#include <cstddef>

#include "platform/host/host_key.h"

namespace noctivor::app {
namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is none (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8Length(const std::string& text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string PrintableTitleText(const std::string& text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = Utf8Length(text, at, code);
        if (length == 0 || code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            shown += '?';
            at += length == 0 ? 1 : length;
            continue;
        }
        shown.append(text, at, length);
        at += length;
    }
    return shown;
}

std::string RunTitle(const BackendSettings& settings) {
    std::string folder = settings.driveC;
    const std::string home = settings.environment.Get("HOME").value_or("");
    if (home.size() > 1 && folder.compare(0, home.size(), home) == 0 &&
        (folder.size() == home.size() || folder[home.size()] == '/')) {
        folder = "~" + folder.substr(home.size());
    }
    return PrintableTitleText("noctivor \u2014 C: is " + folder + " \u2014 " + platform::host::kHostKeyName + " quits");
}

}  // namespace noctivor::app
