#include "backends/window/sdl_key_translator.h"

#include <SDL.h>

#include <optional>

#include "platform/pc/pc_code_page.h"
#include "platform/pc/pc_keys.h"

namespace noctivor::backends::window {

using platform::pc::PcKey;

namespace {

std::optional<platform::pc::PcKey> PcKeyOf(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_F1:
            return PcKey::kF1;
        case SDLK_F2:
            return PcKey::kF2;
        case SDLK_F3:
            return PcKey::kF3;
        case SDLK_F4:
            return PcKey::kF4;
        case SDLK_F5:
            return PcKey::kF5;
        case SDLK_F6:
            return PcKey::kF6;
        case SDLK_F7:
            return PcKey::kF7;
        case SDLK_F8:
            return PcKey::kF8;
        case SDLK_F9:
            return PcKey::kF9;
        case SDLK_F10:
            return PcKey::kF10;
        case SDLK_F11:
            return PcKey::kF11;
        case SDLK_F12:
            return PcKey::kF12;
        case SDLK_HOME:
            return PcKey::kHome;
        case SDLK_UP:
            return PcKey::kUp;
        case SDLK_PAGEUP:
            return PcKey::kPageUp;
        case SDLK_LEFT:
            return PcKey::kLeft;
        case SDLK_RIGHT:
            return PcKey::kRight;
        case SDLK_END:
            return PcKey::kEnd;
        case SDLK_DOWN:
            return PcKey::kDown;
        case SDLK_PAGEDOWN:
            return PcKey::kPageDown;
        case SDLK_INSERT:
            return PcKey::kInsert;
        case SDLK_DELETE:
            return PcKey::kDelete;
        case SDLK_TAB:
            return PcKey::kTab;
        default:
            return std::nullopt;
    }
}

// The cursor key of a keypad key, which it is when the layout gives it no
// text (Num Lock off, or Shift with it on).
std::optional<platform::pc::PcKey> KeypadCursorKeyOf(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_KP_7:
            return PcKey::kHome;
        case SDLK_KP_8:
            return PcKey::kUp;
        case SDLK_KP_9:
            return PcKey::kPageUp;
        case SDLK_KP_4:
            return PcKey::kLeft;
        case SDLK_KP_6:
            return PcKey::kRight;
        case SDLK_KP_1:
            return PcKey::kEnd;
        case SDLK_KP_2:
            return PcKey::kDown;
        case SDLK_KP_3:
            return PcKey::kPageDown;
        case SDLK_KP_0:
            return PcKey::kInsert;
        case SDLK_KP_PERIOD:
            return PcKey::kDelete;
        default:
            return std::nullopt;
    }
}

// The digit of a keypad key, by its place on the keyboard as the BIOS reads it.
std::optional<int> KeypadDigitOf(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return scancode - SDL_SCANCODE_KP_1 + 1;
    if (scancode == SDL_SCANCODE_KP_0) return 0;
    return std::nullopt;
}

// The letter or digit of a key: its symbol in the current layout, else (for
// layouts without Latin letters) the letter printed there on a US keyboard.
std::optional<char> LetterOrDigitOf(const SDL_Keysym& keysym) {
    if ((keysym.sym >= 'a' && keysym.sym <= 'z') || (keysym.sym >= '0' && keysym.sym <= '9')) {
        return static_cast<char>(keysym.sym);
    }
    if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z) {
        return static_cast<char>('a' + (keysym.scancode - SDL_SCANCODE_A));
    }
    return std::nullopt;
}

std::optional<ByteString> KeyOfPress(const SDL_Keysym& keysym) {
    const platform::pc::KeyModifiers modifiers{(keysym.mod & KMOD_SHIFT) != 0, (keysym.mod & KMOD_CTRL) != 0,
                                               (keysym.mod & KMOD_ALT) != 0};
    switch (keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return platform::pc::EnterKeyString(modifiers);
        case SDLK_BACKSPACE:
            return platform::pc::BackspaceKeyString(modifiers);
        case SDLK_ESCAPE:
            if (modifiers.alt) return std::nullopt;
            return CharOf(27);
        default:
            break;
    }
    if (const auto key = PcKeyOf(keysym.sym)) return platform::pc::ExtendedKeyString(*key, modifiers);
    if (modifiers.alt || modifiers.ctrl) {
        if (const auto character = LetterOrDigitOf(keysym)) {
            // The BIOS looks at Alt before Ctrl.
            return modifiers.alt ? platform::pc::AltKeyString(*character) : platform::pc::CtrlLetterString(*character);
        }
    }
    return std::nullopt;  // a printable key arrives as text; modifiers alone are no key
}

}  // namespace

SdlKeyTranslator::Meaning SdlKeyTranslator::Translate(const SDL_Event& event) {
    if (!heldKey_) return TranslateNew(event);
    if (event.type == SDL_TEXTINPUT) {
        // The held press typed this text: the layout gave it a character.
        const std::string text = event.text.text;
        const ByteString held = *heldKey_;
        const char own = heldCharacter_;
        heldKey_.reset();
        Meaning meaning;
        // The right Alt that types the key's own letter is no AltGr: Alt.
        if (own != 0 && text.size() == 1 &&
            UpperCode(static_cast<std::uint8_t>(text[0])) == UpperCode(static_cast<std::uint8_t>(own))) {
            meaning.keys.push_back(held);
        } else {
            meaning.keys = platform::pc::PcKeysOfText(text);
        }
        return meaning;
    }
    Meaning meaning = Flush();
    Meaning next = TranslateNew(event);
    for (ByteString& key : next.keys) meaning.keys.push_back(std::move(key));
    meaning.toggleFullscreen = next.toggleFullscreen;
    meaning.hostKey = next.hostKey;
    return meaning;
}

SdlKeyTranslator::Meaning SdlKeyTranslator::Flush() {
    Meaning meaning;
    if (heldKey_) meaning.keys.push_back(std::move(*heldKey_));
    heldKey_.reset();
    return meaning;
}

void SdlKeyTranslator::Discard() {
    heldKey_.reset();
    altKeypadCode_.reset();
    textBlocked_ = false;
}

SdlKeyTranslator::Meaning SdlKeyTranslator::TranslateNew(const SDL_Event& event) {
    Meaning meaning;
    if (event.type == SDL_KEYDOWN) {
        SDL_Keysym keysym = event.key.keysym;
        if (altGrHoldsLeftCtrl_ && (keysym.mod & KMOD_RALT) != 0)
            keysym.mod = static_cast<Uint16>(keysym.mod & ~KMOD_LCTRL);
        const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
        const bool alt = (keysym.mod & KMOD_ALT) != 0;
        // The right Alt alone may be AltGr, whose text is the layout's character.
        textBlocked_ = ctrl || (keysym.mod & KMOD_LALT) != 0;
        // Pause holds the machine inside the BIOS and Ctrl-Break is swallowed by
        // the poll: neither ever reaches the program.
        if (keysym.scancode == SDL_SCANCODE_PAUSE || keysym.sym == SDLK_PAUSE) return meaning;
        if ((keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) && alt) {
            meaning.toggleFullscreen = event.key.repeat == 0;
            return meaning;
        }
        if (keysym.sym == SDLK_F9 && ctrl && (keysym.mod & (KMOD_ALT | KMOD_SHIFT)) == 0) {
            meaning.hostKey = true;
            return meaning;
        }
        // Alt with the keypad's digits types the character of that decimal
        // code (modulo 256) when Alt is let go, as the BIOS does.
        if (const auto digit = KeypadDigitOf(keysym.scancode); digit && alt && !ctrl) {
            altKeypadCode_ = (altKeypadCode_.value_or(0) * 10 + *digit) % 256;
            textBlocked_ = true;
            return meaning;
        }
        const platform::pc::KeyModifiers modifiers{(keysym.mod & KMOD_SHIFT) != 0, ctrl, alt};
        if (const auto key = KeypadCursorKeyOf(keysym.sym)) {
            heldKey_ = platform::pc::ExtendedKeyString(*key, modifiers);
            heldCharacter_ = 0;
            return meaning;
        }
        if ((keysym.mod & KMOD_ALT) == KMOD_RALT && !ctrl) {
            if (const auto character = LetterOrDigitOf(keysym)) {
                heldKey_ = platform::pc::AltKeyString(*character);
                heldCharacter_ = *character;
                return meaning;
            }
        }
        if (auto key = KeyOfPress(keysym)) meaning.keys.push_back(std::move(*key));
    } else if (event.type == SDL_KEYUP) {
        const SDL_Keycode sym = event.key.keysym.sym;
        if ((sym == SDLK_LALT || sym == SDLK_RALT) && altKeypadCode_) {
            // A code of 0 types nothing.
            if (*altKeypadCode_ != 0) meaning.keys.push_back(CharOf(static_cast<std::uint8_t>(*altKeypadCode_)));
            altKeypadCode_.reset();
        }
    } else if (event.type == SDL_TEXTINPUT && !textBlocked_) {
        meaning.keys = platform::pc::PcKeysOfText(event.text.text);
    }
    return meaning;
}

}  // namespace noctivor::backends::window
