#include "platform/window/window_keyboard.h"

namespace noctivor::platform {
namespace {

// How long one poll waits for an event before it reports that no key is there:
// short enough to feel instant, long enough that the caller's loop costs nothing.
constexpr int kPollWaitMs = 20;

}  // namespace

ByteString WindowKeyboard::Poll() {
    screen_.ShowChanges();
    ByteString key = events_.NextKey(kPollWaitMs);
    screen_.ShowChanges();  // a resize or an uncovering during the wait
    return key;
}

}  // namespace noctivor::platform
