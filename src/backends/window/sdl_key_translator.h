// SDL's keyboard events as the classic BIOS keyboard call delivers keys.
#pragma once

#include <optional>
#include <vector>

#include "shared/byte_string.h"

union SDL_Event;

namespace noctivor::backends::window {

class SdlKeyTranslator {
public:
    // `altGrHoldsLeftCtrl`: the system presses the left Ctrl with AltGr, as
    // Windows does, so the left Ctrl and the right Alt together are AltGr
    // alone.
    explicit SdlKeyTranslator(bool altGrHoldsLeftCtrl = false) : altGrHoldsLeftCtrl_(altGrHoldsLeftCtrl) {}

    struct Meaning {
        std::vector<ByteString> keys;   // in the order they were typed; often none
        bool toggleFullscreen = false;  // Alt+Enter: the window's own key, never the program's
        bool hostKey = false;           // Ctrl+F9: ends the run, never the program's
    };

    // Printable characters come from text input, so the keyboard's own layout
    // decides them, AltGr and dead keys included; everything else from the key
    // press. Text input that follows a press with Ctrl or the left Alt held is
    // ignored: those combinations are keys of their own. A press that is a
    // key only when the layout gives it no text (the keypad's cursor keys, the
    // right Alt with a letter or digit, which is AltGr on many layouts) is
    // held back until the next event says which it was.
    Meaning Translate(const SDL_Event& event);

    // The press held back, now that no text followed it: to be called when
    // SDL's queue is empty, since a press and its text are queued together.
    Meaning Flush();

    // Forgets what was typed so far (keys typed ahead are dropped).
    void Discard();

private:
    Meaning TranslateNew(const SDL_Event& event);

    bool altGrHoldsLeftCtrl_ = false;
    bool textBlocked_ = false;
    std::optional<ByteString> heldKey_;  // the key a press gives if no text follows it
    char heldCharacter_ = 0;             // the key's own letter or digit: as text, the Alt key after all
    std::optional<int> altKeypadCode_;   // Alt with keypad digits: a character code, typed on release
};

}  // namespace noctivor::backends::window
