#include "backends/terminal/keys/termkey_map.h"

#include "platform/pc/pc_code_page.h"
#include "platform/pc/pc_keys.h"

namespace noctivor::backends::terminal::keys {

using platform::pc::PcKey;

namespace {

platform::pc::KeyModifiers ModifiersOf(int termkeyModifiers) {
    return platform::pc::KeyModifiers{(termkeyModifiers & TERMKEY_KEYMOD_SHIFT) != 0,
                                      (termkeyModifiers & TERMKEY_KEYMOD_CTRL) != 0,
                                      (termkeyModifiers & TERMKEY_KEYMOD_ALT) != 0};
}

// Ctrl with a character: a terminal sends these as C0 bytes, which libtermkey
// reports as the character with Ctrl held. The codes are the BIOS's.
std::optional<ByteString> CtrlCharacter(long codepoint) {
    if (codepoint >= 'a' && codepoint <= 'z') return platform::pc::CtrlLetterString(static_cast<char>(codepoint));
    if (codepoint >= 'A' && codepoint <= 'Z') return platform::pc::CtrlLetterString(static_cast<char>(codepoint));
    switch (codepoint) {
        case ' ':
        case '@':
        case '2':
            // A NUL byte: the BIOS gives Ctrl-2 (Ctrl-@) as code 0 and scan code 3.
            return CharOf(0) + CharOf(3);
        case '[':
            return CharOf(27);
        case '\\':
            return CharOf(28);
        case ']':
            return CharOf(29);
        case '^':
        case '6':
            return CharOf(30);
        case '_':
        case '-':
            return CharOf(31);
        default:
            return std::nullopt;
    }
}

std::optional<ByteString> CharacterKey(long codepoint, platform::pc::KeyModifiers modifiers) {
    if (modifiers.ctrl && modifiers.alt) return std::nullopt;
    if (modifiers.ctrl) return CtrlCharacter(codepoint);
    if (codepoint < 32) return std::nullopt;
    if (codepoint > 126) {
        // A character beyond ASCII arrives as its code page 437 byte, as a DOS
        // keyboard driver gave it; one the code page lacks is no key at all.
        if (modifiers.alt || codepoint > 0x10FFFF) return std::nullopt;
        const auto code = platform::pc::PcCodeOf(static_cast<char32_t>(codepoint));
        return code ? std::optional(CharOf(*code)) : std::nullopt;
    }
    if (modifiers.alt) return platform::pc::AltKeyString(static_cast<char>(codepoint));
    return CharOf(static_cast<std::uint8_t>(codepoint));  // Shift is already in the character
}

// xterm numbers F13 and up as modified F1 to F12: Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
std::optional<ByteString> FunctionKey(int number, platform::pc::KeyModifiers modifiers) {
    if (number < 1 || number > 72) return std::nullopt;
    const int group = (number - 1) / 12;
    const int base = (number - 1) % 12;
    modifiers.shift = modifiers.shift || group == 1 || group == 3 || group == 5;
    modifiers.ctrl = modifiers.ctrl || group == 2 || group == 3;
    modifiers.alt = modifiers.alt || group == 4 || group == 5;
    return platform::pc::ExtendedKeyString(static_cast<platform::pc::PcKey>(static_cast<int>(PcKey::kF1) + base),
                                           modifiers);
}

std::optional<ByteString> Plain(platform::pc::KeyModifiers modifiers, std::uint8_t code) {
    if (modifiers.ctrl || modifiers.alt) return std::nullopt;
    return CharOf(code);
}

std::optional<ByteString> SymbolKey(TermKeySym symbol, platform::pc::KeyModifiers modifiers) {
    switch (symbol) {
        case TERMKEY_SYM_BACKSPACE:
        case TERMKEY_SYM_DEL:
            return platform::pc::BackspaceKeyString(modifiers);
        case TERMKEY_SYM_ENTER:
        case TERMKEY_SYM_KPENTER:
            return platform::pc::EnterKeyString(modifiers);
        case TERMKEY_SYM_ESCAPE:
            return Plain(modifiers, 27);
        case TERMKEY_SYM_SPACE:
            return Plain(modifiers, ' ');
        case TERMKEY_SYM_TAB:
            return platform::pc::ExtendedKeyString(PcKey::kTab, modifiers);
        case TERMKEY_SYM_UP:
            return platform::pc::ExtendedKeyString(PcKey::kUp, modifiers);
        case TERMKEY_SYM_DOWN:
            return platform::pc::ExtendedKeyString(PcKey::kDown, modifiers);
        case TERMKEY_SYM_LEFT:
            return platform::pc::ExtendedKeyString(PcKey::kLeft, modifiers);
        case TERMKEY_SYM_RIGHT:
            return platform::pc::ExtendedKeyString(PcKey::kRight, modifiers);
        case TERMKEY_SYM_HOME:
        case TERMKEY_SYM_FIND:  // the VT220 editing pad's top left key stands where Home is
            return platform::pc::ExtendedKeyString(PcKey::kHome, modifiers);
        case TERMKEY_SYM_END:
        case TERMKEY_SYM_SELECT:  // and its bottom left key where End is
            return platform::pc::ExtendedKeyString(PcKey::kEnd, modifiers);
        case TERMKEY_SYM_PAGEUP:
            return platform::pc::ExtendedKeyString(PcKey::kPageUp, modifiers);
        case TERMKEY_SYM_PAGEDOWN:
            return platform::pc::ExtendedKeyString(PcKey::kPageDown, modifiers);
        case TERMKEY_SYM_INSERT:
            return platform::pc::ExtendedKeyString(PcKey::kInsert, modifiers);
        case TERMKEY_SYM_DELETE:
            return platform::pc::ExtendedKeyString(PcKey::kDelete, modifiers);
        // The keypad in application mode: the characters its keys carry.
        case TERMKEY_SYM_KPPLUS:
            return Plain(modifiers, '+');
        case TERMKEY_SYM_KPMINUS:
            return Plain(modifiers, '-');
        case TERMKEY_SYM_KPMULT:
            return Plain(modifiers, '*');
        case TERMKEY_SYM_KPDIV:
            return Plain(modifiers, '/');
        case TERMKEY_SYM_KPCOMMA:
            return Plain(modifiers, ',');
        case TERMKEY_SYM_KPPERIOD:
            return Plain(modifiers, '.');
        case TERMKEY_SYM_KPEQUALS:
            return Plain(modifiers, '=');
        default:
            if (symbol >= TERMKEY_SYM_KP0 && symbol <= TERMKEY_SYM_KP9) {
                return Plain(modifiers, static_cast<std::uint8_t>('0' + (symbol - TERMKEY_SYM_KP0)));
            }
            return std::nullopt;  // Begin, Help, Undo ...: no PC key
    }
}

}  // namespace

std::optional<ByteString> PcKeyOfTermKey(const TermKeyKey& key) {
    const platform::pc::KeyModifiers modifiers = ModifiersOf(key.modifiers);
    switch (key.type) {
        case TERMKEY_TYPE_UNICODE:
            return CharacterKey(key.code.codepoint, modifiers);
        case TERMKEY_TYPE_FUNCTION:
            return FunctionKey(key.code.number, modifiers);
        case TERMKEY_TYPE_KEYSYM:
            return SymbolKey(key.code.sym, modifiers);
        default:
            return std::nullopt;  // mouse, position and mode reports, unknown CSI
    }
}

bool IsHostKey(const TermKeyKey& key, int hostFunctionNumber) {
    if (key.type != TERMKEY_TYPE_FUNCTION) return false;
    const int modifiers = key.modifiers & (TERMKEY_KEYMOD_SHIFT | TERMKEY_KEYMOD_CTRL | TERMKEY_KEYMOD_ALT);
    return (key.code.number == 9 && modifiers == TERMKEY_KEYMOD_CTRL) ||
           (hostFunctionNumber > 0 && key.code.number == hostFunctionNumber && modifiers == 0);
}

}  // namespace noctivor::backends::terminal::keys
