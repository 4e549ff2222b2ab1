// The keyboard service, polled without waiting for a key to be pressed.
#pragma once

#include "shared/byte_string.h"

namespace noctivor::platform::services {

class Keyboard {
public:
    virtual ~Keyboard() = default;

    // The empty string when no key is waiting; one byte, the key's code, for an
    // ordinary key; the bytes 0 and the PC scan code for an extended key.
    // Ctrl-C gives code 3; Ctrl-Break and unknown keys are dropped.
    // A backend may wait in the kernel until a key or some other event comes
    // (a resize, a stop signal), so that the caller's polling loop neither
    // burns a core nor wakes while nothing happens; it then gives the empty
    // string for an event that brought no key.
    // It may end the run (input ran out, the window was closed, a signal).
    virtual ByteString Poll() = 0;
};

}  // namespace noctivor::platform::services
