#include "platform/dos/stdout_console.h"

#include <unistd.h>

#include <cstdio>

#include "platform/host/tty_key_wait.h"

namespace noctivor::platform::dos {

void StdoutConsole::ShowReport(const ByteString& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void StdoutConsole::AwaitAnyKey() { host::AwaitKeyOnTerminal(STDIN_FILENO); }

}  // namespace noctivor::platform::dos
