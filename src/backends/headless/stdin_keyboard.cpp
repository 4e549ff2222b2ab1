#include "backends/headless/stdin_keyboard.h"

#include <cerrno>

#include "platform/host/files/stopping_io.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::headless {

int StdinKeyboard::ReadByte() {
    // No timeout: the run sleeps until a key, the end of the input or a stop
    // signal, and an idle run costs no wake-ups at all.
    if (!platform::host::files::AwaitInputUnlessStopped(fd_)) return -2;
    unsigned char byte = 0;
    const ssize_t n = platform::host::files::ReadUnlessStopped(fd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return -1;
    return -2;
}

ByteString StdinKeyboard::Poll() {
    if (awaitingNewKey_) {
        awaitingNewKey_ = false;
        if (beforeWait_) beforeWait_();
    }
    const int first = ReadByte();
    if (first == -1) return {};
    if (first == -2) platform::services::EndRun(platform::services::ExitStatus::kInputEnded);
    ByteString key = CharOf(static_cast<std::uint8_t>(first));
    if (first == 0) {
        int scan;
        while ((scan = ReadByte()) == -1) {
        }
        if (scan == -2) platform::services::EndRun(platform::services::ExitStatus::kInputEnded);
        key += CharOf(static_cast<std::uint8_t>(scan));
    }
    awaitingNewKey_ = true;
    return key;
}

}  // namespace noctivor::backends::headless
