// Keys from the terminal, decoded by libtermkey, as the BIOS delivers them.
#pragma once

#include <deque>
#include <string_view>

#include "backends/terminal/device/terminal_device.h"
#include "backends/terminal/keys/key_decoder.h"
#include "backends/terminal/terminal_screen.h"
#include "platform/services/keyboard.h"

namespace noctivor::backends::terminal {

class TerminalKeyboard : public platform::services::Keyboard {
public:
    TerminalKeyboard(device::TerminalDevice& device, TerminalScreen& screen, keys::KeyDecoder& decoder)
        : device_(device), screen_(screen), decoder_(decoder) {}

    // Shows what changed on the screen first: the run waits for a key now.
    // Then waits in poll(2) for the terminal, a stop or job control signal or
    // a change of size, with no timeout unless a key sequence is incomplete;
    // the empty string after a wake-up that brought no key. A terminal whose
    // input has ended ends the run (kInterrupted).
    ByteString Poll() override;
    // Keys typed so far and not yet taken are forgotten.
    void DiscardTypedAhead();

private:
    void ReadKeys(int timeoutMs);
    void Decode(std::string_view bytes);

    device::TerminalDevice& device_;
    TerminalScreen& screen_;
    keys::KeyDecoder& decoder_;
    std::deque<ByteString> keys_;
};

}  // namespace noctivor::backends::terminal
