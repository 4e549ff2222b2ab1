// The DOS console of a terminal run: the fatal report stands over the screen as
// text, the key prompt waits for a key in the terminal, and once the terminal
// is back on its normal screen the report is printed there too, so that it can
// still be read after the alternate screen is gone.
#pragma once

#include "backends/terminal/terminal_keyboard.h"
#include "backends/terminal/terminal_screen.h"
#include "platform/services/console.h"

namespace noctivor::backends::terminal {

class TerminalConsole : public platform::services::Console {
public:
    TerminalConsole(TerminalScreen& screen, TerminalKeyboard& keyboard) : screen_(screen), keyboard_(keyboard) {}

    void ShowReport(const ByteString& text) override;
    bool IsInteractive() override { return screen_.terminalTaken(); }
    void AwaitAnyKey() override;
    void AfterRestore(const ByteString& text) override;

private:
    TerminalScreen& screen_;
    TerminalKeyboard& keyboard_;
    bool shownOverScreen_ = false;
};

}  // namespace noctivor::backends::terminal
