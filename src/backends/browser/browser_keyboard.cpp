#include "backends/browser/browser_keyboard.h"

#include "backends/browser/browser_page.h"
#include "backends/browser/dom_key_translator.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::browser {

ByteString BrowserKeyboard::Poll() {
    screen_.ShowChanges();
    if (keys_.empty()) {
        const auto event = WaitForKeyEvent();
        if (!event) platform::services::EndRun(platform::services::ExitStatus::kInterrupted);
        for (ByteString& key : KeysOfDomEvent(*event)) keys_.push_back(std::move(key));
    }
    if (keys_.empty()) return {};
    ByteString key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void BrowserKeyboard::DiscardTypedAhead() {
    keys_.clear();
    DiscardKeyEvents();
}

}  // namespace noctivor::backends::browser
