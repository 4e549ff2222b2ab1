// Keys from a Windows console's key records, as the BIOS delivers them.
#pragma once

#include <deque>

#include "backends/terminal/windows/console_device.h"
#include "backends/terminal/windows/console_screen.h"
#include "platform/services/keyboard.h"

namespace noctivor::backends::terminal::windows {

class ConsoleKeyboard : public platform::services::Keyboard {
public:
    ConsoleKeyboard(ConsoleDevice& device, ConsoleScreen& screen) : device_(device), screen_(screen) {}

    // Shows what changed on the screen first: the run waits for a key now.
    // Then waits for the console's input or a stop event, with no timeout;
    // the empty string after a wake-up that brought no key (a key let go, a
    // change of size, which the next Present lays out). Ctrl-F9 ends the run
    // (kInterrupted).
    ByteString Poll() override;
    // Keys typed so far and not yet taken are forgotten.
    void DiscardTypedAhead();

private:
    void ReadRecords();

    ConsoleDevice& device_;
    ConsoleScreen& screen_;
    std::deque<ByteString> keys_;
};

}  // namespace noctivor::backends::terminal::windows
