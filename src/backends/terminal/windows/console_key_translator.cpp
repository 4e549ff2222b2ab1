#include "backends/terminal/windows/console_key_translator.h"

#include <algorithm>
#include <optional>

#include "platform/pc/pc_code_page.h"
#include "platform/pc/pc_keys.h"

namespace noctivor::backends::terminal::windows {

using platform::pc::PcKey;

namespace {

// A key held down long repeats in one record; more than a screen's worth of
// one key is of no use to the dialogue.
constexpr int kMostRepeats = 64;

std::optional<PcKey> PcKeyOf(std::uint16_t virtualKey) {
    namespace vk = virtual_keys;
    if (virtualKey >= vk::kF1 && virtualKey <= vk::kF12) {
        return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (virtualKey - vk::kF1));
    }
    switch (virtualKey) {
        case vk::kHome:
            return PcKey::kHome;
        case vk::kUp:
            return PcKey::kUp;
        case vk::kPrior:
            return PcKey::kPageUp;
        case vk::kLeft:
            return PcKey::kLeft;
        case vk::kRight:
            return PcKey::kRight;
        case vk::kEnd:
            return PcKey::kEnd;
        case vk::kDown:
            return PcKey::kDown;
        case vk::kNext:
            return PcKey::kPageDown;
        case vk::kInsert:
            return PcKey::kInsert;
        case vk::kDelete:
            return PcKey::kDelete;
        case vk::kTab:
            return PcKey::kTab;
        default:
            return std::nullopt;
    }
}

// The letter or digit of a key by its virtual key, which the layout names
// (the key marked A on an AZERTY keyboard is VK 'A').
std::optional<char> LetterOrDigitOf(std::uint16_t virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
        return static_cast<char>(virtualKey);
    }
    return std::nullopt;
}

// Ctrl with a key that is no letter: the codes the BIOS gives.
std::optional<ByteString> CtrlKey(const ConsoleKeyEvent& event) {
    if (const auto letter = LetterOrDigitOf(event.virtualKey); letter && *letter >= 'A') {
        return platform::pc::CtrlLetterString(*letter);
    }
    // Ctrl-[, Ctrl-\, Ctrl-], Ctrl-^ and Ctrl-_ as the layout places them.
    if (event.character >= 27 && event.character <= 31) return CharOf(static_cast<std::uint8_t>(event.character));
    switch (event.virtualKey) {
        case '2':
        case virtual_keys::kSpace:
            return CharOf(0) + CharOf(3);  // a NUL: Ctrl-2, code 0 and scan code 3
        case '6':
            return CharOf(30);
        case virtual_keys::kOemMinus:
            return CharOf(31);
        default:
            return std::nullopt;
    }
}

// A character the layout typed: ASCII as itself, beyond it as its code page
// 437 byte, as a DOS keyboard driver gave it; one the code page lacks, and
// control characters, are no key.
std::optional<ByteString> CharacterKey(char16_t character) {
    if (character < 32 || (character >= 0xD800 && character <= 0xDFFF)) return std::nullopt;
    if (character <= 126) return CharOf(static_cast<std::uint8_t>(character));
    const auto code = platform::pc::PcCodeOf(static_cast<char32_t>(character));
    return code ? std::optional(CharOf(*code)) : std::nullopt;
}

std::optional<ByteString> KeyOf(const ConsoleKeyEvent& event, bool& hostKey) {
    namespace vk = virtual_keys;
    namespace ck = control_keys;
    const bool ctrl = (event.controlKeys & (ck::kLeftCtrl | ck::kRightCtrl)) != 0;
    const bool alt = (event.controlKeys & (ck::kLeftAlt | ck::kRightAlt)) != 0;
    const bool shift = (event.controlKeys & ck::kShift) != 0;
    const platform::pc::KeyModifiers modifiers{shift, ctrl, alt};
    if (!event.down) {
        // Alt let go after the keypad's digits: the character the console composed.
        return event.virtualKey == vk::kMenu ? CharacterKey(event.character) : std::nullopt;
    }
    if (event.virtualKey == vk::kF9 && ctrl && !alt && !shift) {
        hostKey = true;
        return std::nullopt;
    }
    switch (event.virtualKey) {
        case vk::kReturn:
            return platform::pc::EnterKeyString(modifiers);
        case vk::kBack:
            return platform::pc::BackspaceKeyString(modifiers);
        case vk::kEscape:
            return ctrl || alt ? std::nullopt : std::optional(CharOf(27));
        case vk::kPause:
            return std::nullopt;  // Pause holds the machine inside the BIOS: never a key
        default:
            break;
    }
    if (const auto key = PcKeyOf(event.virtualKey)) return platform::pc::ExtendedKeyString(*key, modifiers);
    // Ctrl with Alt is AltGr when the layout typed a character with it.
    if (ctrl && alt) return CharacterKey(event.character);
    if (alt) {
        const auto character = LetterOrDigitOf(event.virtualKey);
        return character ? platform::pc::AltKeyString(*character) : std::nullopt;
    }
    if (ctrl) return CtrlKey(event);
    return CharacterKey(event.character);  // Shift is already in the character
}

}  // namespace

ConsoleKeyMeaning TranslateConsoleKey(const ConsoleKeyEvent& event) {
    ConsoleKeyMeaning meaning;
    const auto key = KeyOf(event, meaning.hostKey);
    if (!key) return meaning;
    const int times = std::clamp(static_cast<int>(event.repeat), 1, kMostRepeats);
    meaning.keys.assign(static_cast<std::size_t>(times), *key);
    return meaning;
}

}  // namespace noctivor::backends::terminal::windows
