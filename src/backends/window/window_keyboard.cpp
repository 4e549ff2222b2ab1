#include "backends/window/window_keyboard.h"

namespace noctivor::backends::window {
namespace {

// A poll waits for the next event however long it takes: a key, a window
// event and a stop signal (through the stop signal relay) each end it at once,
// so an idle prompt never wakes.
constexpr int kWaitForever = -1;

}  // namespace

ByteString WindowKeyboard::Poll() {
    screen_.ShowChanges();
    ByteString key = events_.NextKey(kWaitForever);
    screen_.ShowChanges();  // a resize or an uncovering during the wait
    return key;
}

}  // namespace noctivor::backends::window
