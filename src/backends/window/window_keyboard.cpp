#include "backends/window/window_keyboard.h"

namespace noctivor::backends::window {
namespace {

// How long one poll waits for an event before it reports that no key is there.
// A key or any other event ends the wait at once, so this only bounds how soon
// a stop signal is noticed; every wake-up costs SDL a round of looking at the
// display connection, and at 50 ms an idle prompt stays far below 0.5 % of a core.
constexpr int kPollWaitMs = 50;

}  // namespace

ByteString WindowKeyboard::Poll() {
    screen_.ShowChanges();
    ByteString key = events_.NextKey(kPollWaitMs);
    screen_.ShowChanges();  // a resize or an uncovering during the wait
    return key;
}

}  // namespace noctivor::backends::window
