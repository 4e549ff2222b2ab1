#include "backends/browser/browser_console.h"

#include "backends/browser/browser_page.h"

namespace noctivor::platform::browser {
namespace {

// A moment to read the report before a key pressed in a hurry closes it.
constexpr int kReadingPauseMs = 300;

}  // namespace

void BrowserConsole::ShowReport(const ByteString& text) {
    ShowReportOnPage(text);
    if (!screen_.inGraphicsMode()) return;
    // The console writes at the text position; each '\n' ends a line.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != ByteString::npos; start = end + 1) {
        screen_.WriteText(text.substr(start, end - start), true);
    }
    if (start < text.size()) screen_.WriteText(text.substr(start), false);
    screen_.ShowChanges();
}

void BrowserConsole::AwaitAnyKey() {
    screen_.ShowChanges();
    PauseMilliseconds(kReadingPauseMs);
    keyboard_.DiscardKeys();
    while (keyboard_.Poll().empty()) {
    }
}

}  // namespace noctivor::platform::browser
