// SDL's keyboard events as the classic BIOS keyboard call delivers keys.
#pragma once

#include <vector>

#include "shared/byte_string.h"

union SDL_Event;

namespace noctivor::backends::window {

class SdlKeyTranslator {
public:
    struct Meaning {
        std::vector<ByteString> keys;   // in the order they were typed; often none
        bool toggleFullscreen = false;  // Alt+Enter: the window's own key, never the program's
        bool hostKey = false;           // Ctrl+F9: ends the run, never the program's
    };

    // Printable characters come from text input, so keyboard layouts work;
    // everything else from the key press. Text input that follows a press with
    // Ctrl or Alt held is ignored: those combinations are keys of their own.
    Meaning Translate(const SDL_Event& event);

private:
    bool textBlocked_ = false;
};

}  // namespace noctivor::backends::window
