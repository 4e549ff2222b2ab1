// The DOS console of a page run: the fatal report is printed over the
// graphics, where DOS printed it, and handed to the page's status line too.
// The key wait happens on the canvas.
#pragma once

#include <functional>
#include <string>

#include "backends/browser/browser_keyboard.h"
#include "backends/browser/browser_screen.h"
#include "platform/services/console.h"

namespace noctivor::backends::browser {

class BrowserConsole : public platform::services::Console {
public:
    using FailureWords = std::function<std::string(const platform::services::FatalError&)>;
    // `words` says a failure for the page, at once and while its report waits.
    BrowserConsole(BrowserScreen& screen, BrowserKeyboard& keyboard, FailureWords words)
        : screen_(screen), keyboard_(keyboard), words_(std::move(words)) {}

    void Failing(const platform::services::FatalError& failure) override;
    void ShowReport(const ByteString& text) override;
    // Someone is at the page to answer the key prompt.
    bool IsInteractive() override { return true; }
    // A pause, keys typed ahead dropped, then one key on the canvas; the page
    // abandoning the run ends the wait too.
    void AwaitAnyKey() override;

private:
    BrowserScreen& screen_;
    BrowserKeyboard& keyboard_;
    FailureWords words_;
};

}  // namespace noctivor::backends::browser
