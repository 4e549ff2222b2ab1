#include "backends/terminal/windows/console_keyboard.h"

#include "backends/terminal/windows/console_key_translator.h"
#include "platform/host/process/host_key.h"
#include "platform/host/process/stop_signals.h"
#include "platform/host/windows/stop_event.h"
#include "platform/services/run_end.h"

namespace noctivor::backends::terminal::windows {
namespace {

// The translation's own copy of Windows' values must be Windows' values.
static_assert(virtual_keys::kBack == VK_BACK && virtual_keys::kTab == VK_TAB && virtual_keys::kReturn == VK_RETURN);
static_assert(virtual_keys::kShift == VK_SHIFT && virtual_keys::kControl == VK_CONTROL &&
              virtual_keys::kMenu == VK_MENU);
static_assert(virtual_keys::kPause == VK_PAUSE && virtual_keys::kEscape == VK_ESCAPE &&
              virtual_keys::kSpace == VK_SPACE);
static_assert(virtual_keys::kPrior == VK_PRIOR && virtual_keys::kNext == VK_NEXT && virtual_keys::kEnd == VK_END);
static_assert(virtual_keys::kHome == VK_HOME && virtual_keys::kLeft == VK_LEFT && virtual_keys::kUp == VK_UP);
static_assert(virtual_keys::kRight == VK_RIGHT && virtual_keys::kDown == VK_DOWN && virtual_keys::kInsert == VK_INSERT);
static_assert(virtual_keys::kDelete == VK_DELETE && virtual_keys::kF1 == VK_F1 && virtual_keys::kF9 == VK_F9);
static_assert(virtual_keys::kF12 == VK_F12 && virtual_keys::kOemMinus == VK_OEM_MINUS);
static_assert(control_keys::kRightAlt == RIGHT_ALT_PRESSED && control_keys::kLeftAlt == LEFT_ALT_PRESSED);
static_assert(control_keys::kRightCtrl == RIGHT_CTRL_PRESSED && control_keys::kLeftCtrl == LEFT_CTRL_PRESSED);
static_assert(control_keys::kShift == SHIFT_PRESSED && control_keys::kNumLock == NUMLOCK_ON);
static_assert(control_keys::kScrollLock == SCROLLLOCK_ON && control_keys::kCapsLock == CAPSLOCK_ON);
static_assert(control_keys::kEnhanced == ENHANCED_KEY);

constexpr DWORD kRecordsAtOnce = 64;

ConsoleKeyEvent EventOf(const KEY_EVENT_RECORD& record) {
    return ConsoleKeyEvent{record.bKeyDown != 0,
                           record.wRepeatCount,
                           record.wVirtualKeyCode,
                           record.wVirtualScanCode,
                           static_cast<char16_t>(record.uChar.UnicodeChar),
                           record.dwControlKeyState};
}

}  // namespace

void ConsoleKeyboard::ReadRecords() {
    HANDLE waits[2] = {device_.input(), static_cast<HANDLE>(platform::host::StopEvent())};
    const DWORD count = waits[1] != nullptr ? 2 : 1;
    const DWORD woken = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
    platform::host::process::StopSignals::EndRunIfPending();
    if (woken != WAIT_OBJECT_0) {
        if (woken == WAIT_OBJECT_0 + 1)
            platform::host::process::StopSignals::DrainWake();  // woken for nothing that ends a run
        if (woken == WAIT_FAILED) platform::services::EndRun(platform::services::ExitStatus::kInterrupted);
        return;
    }
    INPUT_RECORD records[kRecordsAtOnce];
    DWORD read = 0;
    // The console is gone (its window closed): the close event ends the run,
    // or nothing more will come.
    if (!ReadConsoleInputW(device_.input(), records, kRecordsAtOnce, &read)) {
        platform::host::process::StopSignals::EndRunIfPending();
        platform::services::EndRun(platform::services::ExitStatus::kInterrupted);
    }
    for (DWORD i = 0; i < read; ++i) {
        if (records[i].EventType != KEY_EVENT) continue;
        if (records[i].Event.KeyEvent.bKeyDown) device_.NoteKeyRead();
        ConsoleKeyMeaning meaning = TranslateConsoleKey(EventOf(records[i].Event.KeyEvent));
        if (meaning.hostKey) platform::host::process::EndRunByHostKey();
        for (ByteString& key : meaning.keys) keys_.push_back(std::move(key));
    }
}

ByteString ConsoleKeyboard::Poll() {
    platform::host::process::StopSignals::EndRunIfPending();
    screen_.Present();
    if (keys_.empty()) ReadRecords();
    if (keys_.empty()) return {};
    ByteString key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void ConsoleKeyboard::DiscardTypedAhead() {
    device_.DiscardTypedAhead();
    keys_.clear();
}

}  // namespace noctivor::backends::terminal::windows
