// Where the fatal report goes: the DOS console, which prints over the graphics.
#pragma once

#include "platform/services/run_end.h"
#include "shared/byte_string.h"

namespace noctivor::platform::services {

class Console {
public:
    virtual ~Console() = default;
    // The failure about to be reported, before its report and the key wait:
    // a console that can say more than the report's words (the page) says
    // why at once. Default: nothing.
    virtual void Failing(const FatalError& /*failure*/) {}
    // Shows the report text (lines separated by '\n') where the console shows it.
    virtual void ShowReport(const ByteString& text) = 0;
    // True when a person can answer "Hit any key to return to system".
    virtual bool IsInteractive() = 0;
    // Short pause, typed-ahead keys discarded, one key awaited without echo.
    virtual void AwaitAnyKey() = 0;
    // After the display is restored: a last chance to leave the report readable
    // (a terminal prints it again on the normal screen). Default: nothing.
    virtual void AfterRestore(const ByteString& /*text*/) {}
};

}  // namespace noctivor::platform::services
