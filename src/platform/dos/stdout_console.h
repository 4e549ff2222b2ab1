#pragma once

#include "platform/services/console.h"

namespace noctivor::platform::dos {

// The DOS console as standard output: the report is printed there, and the key
// prompt waits on standard input when both are a terminal.
class StdoutConsole : public services::Console {
public:
    explicit StdoutConsole(bool interactive) : interactive_(interactive) {}
    void ShowReport(const ByteString& text) override;
    bool IsInteractive() override { return interactive_; }
    void AwaitAnyKey() override;

private:
    bool interactive_;
};

}  // namespace noctivor::platform::dos
