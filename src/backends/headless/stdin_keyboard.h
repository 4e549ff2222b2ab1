#pragma once

#include <functional>

#include "platform/services/keyboard.h"

namespace noctivor::backends::headless {

// Keys as raw bytes from a descriptor: each byte one ordinary key's code; a 0
// byte and the byte after it one extended key. When the input ends while a key
// is awaited, the run ends (kInputEnded). Poll waits for a key with no
// timeout; a stop signal ends the wait and the run (kInterrupted).
class StdinKeyboard : public platform::services::Keyboard {
public:
    // `beforeWait` runs before the first poll and before every poll that
    // follows one that delivered a key: once for every key awaited.
    StdinKeyboard(int fd, std::function<void()> beforeWait) : fd_(fd), beforeWait_(std::move(beforeWait)) {}
    ByteString Poll() override;

private:
    int ReadByte();  // -1 nothing there after all, -2 end of input, else the byte

    int fd_;
    std::function<void()> beforeWait_;
    bool awaitingNewKey_ = true;
};

}  // namespace noctivor::backends::headless
