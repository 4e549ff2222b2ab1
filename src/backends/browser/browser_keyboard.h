// The keyboard service of the page: every poll first shows what was drawn
// since the last one, then waits for the next keydown event on the canvas.
// The wait suspends the program until the event comes, so an idle prompt
// costs nothing; an event that is no key gives an empty poll.
#pragma once

#include <deque>

#include "backends/browser/browser_screen.h"
#include "platform/services/keyboard.h"

namespace noctivor::backends::browser {

class BrowserKeyboard : public platform::services::Keyboard {
public:
    explicit BrowserKeyboard(BrowserScreen& screen) : screen_(screen) {}

    // Ends the run (kInterrupted) when the page abandons it.
    ByteString Poll() override;
    // Drops the keys typed ahead, here and in the page.
    void DiscardTypedAhead();

private:
    BrowserScreen& screen_;
    std::deque<ByteString> keys_;  // an event can give more than one key
};

}  // namespace noctivor::backends::browser
