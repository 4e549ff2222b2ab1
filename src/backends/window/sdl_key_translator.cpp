#include "backends/window/sdl_key_translator.h"

#include <SDL.h>

#include <optional>

#include "platform/pc/pc_code_page.h"
#include "platform/pc/pc_keys.h"

namespace noctivor::backends::window {

using platform::pc::PcKey;

namespace {

std::optional<platform::pc::PcKey> PcKeyOf(SDL_Keycode sym, bool numLock) {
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
            break;
    }
    if (numLock) return std::nullopt;  // the keypad then types digits, through text input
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
    if (const auto key = PcKeyOf(keysym.sym, (keysym.mod & KMOD_NUM) != 0)) {
        return platform::pc::ExtendedKeyString(*key, modifiers);
    }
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
    Meaning meaning;
    if (event.type == SDL_KEYDOWN) {
        const SDL_Keysym& keysym = event.key.keysym;
        textBlocked_ = (keysym.mod & (KMOD_CTRL | KMOD_ALT)) != 0;
        // Pause holds the machine inside the BIOS and Ctrl-Break is swallowed by
        // the poll: neither ever reaches the program.
        if (keysym.scancode == SDL_SCANCODE_PAUSE || keysym.sym == SDLK_PAUSE) return meaning;
        if ((keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) && (keysym.mod & KMOD_ALT) != 0) {
            meaning.toggleFullscreen = event.key.repeat == 0;
            return meaning;
        }
        if (keysym.sym == SDLK_F9 && (keysym.mod & KMOD_CTRL) != 0 && (keysym.mod & (KMOD_ALT | KMOD_SHIFT)) == 0) {
            meaning.hostKey = true;
            return meaning;
        }
        if (auto key = KeyOfPress(keysym)) meaning.keys.push_back(std::move(*key));
    } else if (event.type == SDL_TEXTINPUT && !textBlocked_) {
        meaning.keys = platform::pc::PcKeysOfText(event.text.text);
    }
    return meaning;
}

}  // namespace noctivor::backends::window
