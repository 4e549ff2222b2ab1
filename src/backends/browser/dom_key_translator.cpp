#include "backends/browser/dom_key_translator.h"

#include <optional>
#include <string_view>

#include "platform/pc/pc_code_page.h"
#include "platform/pc/pc_keys.h"

namespace noctivor::backends::browser {

using platform::pc::PcKey;

namespace {

struct NamedKey {
    std::string_view name;
    platform::pc::PcKey key;
};

// The keypad's keys report these names too when Num Lock is off, and digits
// when it is on, so they need no table of their own.
constexpr NamedKey kNamedKeys[] = {
    {"F1", PcKey::kF1},
    {"F2", PcKey::kF2},
    {"F3", PcKey::kF3},
    {"F4", PcKey::kF4},
    {"F5", PcKey::kF5},
    {"F6", PcKey::kF6},
    {"F7", PcKey::kF7},
    {"F8", PcKey::kF8},
    {"F9", PcKey::kF9},
    {"F10", PcKey::kF10},
    {"F11", PcKey::kF11},
    {"F12", PcKey::kF12},
    {"Home", PcKey::kHome},
    {"ArrowUp", PcKey::kUp},
    {"PageUp", PcKey::kPageUp},
    {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight},
    {"End", PcKey::kEnd},
    {"ArrowDown", PcKey::kDown},
    {"PageDown", PcKey::kPageDown},
    {"Insert", PcKey::kInsert},
    {"Delete", PcKey::kDelete},
    {"Tab", PcKey::kTab},
};

std::optional<platform::pc::PcKey> PcKeyNamed(std::string_view name) {
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == name) return named.key;
    }
    return std::nullopt;
}

bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The letter or digit of a key: what the layout prints on it, else (for
// layouts without Latin letters) the one on that key of a US keyboard.
std::optional<char> LetterOrDigitOf(const DomKeyEvent& event) {
    if (event.key.size() == 1 && IsLetterOrDigit(event.key[0])) return event.key[0];
    const std::string_view code = event.code;
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return code[3];
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
    return std::nullopt;
}

// One character, however many bytes its UTF-8 takes: named keys ("Enter",
// "Dead", "Unidentified") are longer words of ASCII letters.
bool IsOneCharacter(std::string_view key) {
    if (key.empty()) return false;
    const auto lead = static_cast<unsigned char>(key[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return key.size() == length;
}

std::optional<ByteString> KeyOfPress(const DomKeyEvent& event, platform::pc::KeyModifiers modifiers) {
    if (event.key == "Enter") return platform::pc::EnterKeyString(modifiers);
    if (event.key == "Backspace") return platform::pc::BackspaceKeyString(modifiers);
    if (event.key == "Escape") {
        if (modifiers.alt) return std::nullopt;
        return CharOf(27);
    }
    if (const auto key = PcKeyNamed(event.key)) return platform::pc::ExtendedKeyString(*key, modifiers);
    if (modifiers.alt || modifiers.ctrl) {
        if (const auto character = LetterOrDigitOf(event)) {
            // The BIOS looks at Alt before Ctrl.
            return modifiers.alt ? platform::pc::AltKeyString(*character) : platform::pc::CtrlLetterString(*character);
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<ByteString> KeysOfDomEvent(const DomKeyEvent& event) {
    // AltGr types characters: on some systems it also reports Ctrl and Alt.
    const bool combination = (event.ctrl || event.alt) && !event.altGraph;
    if (!combination && IsOneCharacter(event.key)) return platform::pc::PcKeysOfText(event.key);
    // Pause holds the machine inside the BIOS and Ctrl-Break ("Cancel") is
    // swallowed by the poll: neither reaches the program.
    if (event.key == "Pause" || event.key == "Cancel") return {};
    const platform::pc::KeyModifiers modifiers{event.shift, combination && event.ctrl, combination && event.alt};
    if (auto key = KeyOfPress(event, modifiers)) return {std::move(*key)};
    return {};
}

}  // namespace noctivor::backends::browser
