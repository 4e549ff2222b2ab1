// The DOS console of a run in a Windows console: the fatal report stands over
// the screen as text, the key prompt waits for a key there, and once the
// console is back on its normal screen the report is printed there too, so
// that it can still be read after the alternate screen is gone.
#pragma once

#include "backends/terminal/windows/console_keyboard.h"
#include "backends/terminal/windows/console_screen.h"
#include "platform/services/console.h"

namespace noctivor::backends::terminal::windows {

class ConsoleReport : public platform::services::Console {
public:
    ConsoleReport(ConsoleScreen& screen, ConsoleKeyboard& keyboard) : screen_(screen), keyboard_(keyboard) {}

    void ShowReport(const ByteString& text) override;
    bool IsInteractive() override { return screen_.consoleTaken(); }
    void AwaitAnyKey() override;
    void AfterRestore(const ByteString& text) override;

private:
    ConsoleScreen& screen_;
    ConsoleKeyboard& keyboard_;
    bool shownOverScreen_ = false;
};

}  // namespace noctivor::backends::terminal::windows
