#include "backends/browser/browser_console.h"

#include "backends/browser/browser_page.h"

namespace noctivor::backends::browser {
namespace {

// A moment to read the report before a key pressed in a hurry closes it.
constexpr int kReadingPauseMs = 300;

}  // namespace

void BrowserConsole::Failing(const platform::services::FatalError& failure) {
    if (!words_) return;
    if (const std::string words = words_(failure); !words.empty()) ShowNoteOnPage(words);
}

void BrowserConsole::ShowReport(const ByteString& text) {
    ShowReportOnPage(text);
    if (!screen_.inGraphicsMode()) return;
    screen_.WriteConsoleText(text);
    screen_.ShowChanges();
}

void BrowserConsole::AwaitAnyKey() {
    screen_.ShowChanges();
    PauseMilliseconds(kReadingPauseMs);
    keyboard_.DiscardTypedAhead();
    while (keyboard_.Poll().empty()) {
    }
}

}  // namespace noctivor::backends::browser
