#include "backends/terminal/windows/console_device.h"

#include <io.h>

#include <algorithm>
#include <vector>

#include "platform/host/process/stop_signals.h"
#include "platform/host/process/typed_ahead.h"
#include "platform/host/windows/stop_event.h"
#include "platform/host/windows/windows_text.h"

namespace noctivor::backends::terminal::windows {
namespace {

// The alternate screen, cleared, with no cursor; the carriage return first
// starts Wine's count at the row's start.
constexpr std::string_view kEnterSequence = "\r\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveSequence = "\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";
// Without autowrap: a character in the last column never scrolls the screen.
constexpr DWORD kOutputMode =
    ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
// Key records and size changes; Ctrl-C stays the console's (a stop event),
// and no mouse selection holds the output.
constexpr DWORD kInputMode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
constexpr DWORD kTitleCapacity = 1024;

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

HANDLE StandardHandle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

std::unique_ptr<ConsoleDevice> ConsoleDevice::Open(bool standardStreamsAreConsole, bool forced) {
    if (standardStreamsAreConsole && IsConsole(StandardHandle(0)) && IsConsole(StandardHandle(1))) {
        return std::make_unique<ConsoleDevice>(StandardHandle(0), StandardHandle(1), false);
    }
    if (!forced) return nullptr;
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (IsConsole(input) && IsConsole(output)) return std::make_unique<ConsoleDevice>(input, output, true);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    return nullptr;
}

ConsoleDevice::ConsoleDevice(HANDLE input, HANDLE output, bool ownsHandles)
    : input_(input), output_(output), ownsHandles_(ownsHandles) {}

ConsoleDevice::~ConsoleDevice() {
    GiveBack();
    if (ownsHandles_) {
        CloseHandle(input_);
        CloseHandle(output_);
    }
}

void ConsoleDevice::ShowTitle(const std::string& title) { title_ = platform::host::WideFromUtf8(title); }

bool ConsoleDevice::Take() {
    if (taken_) return true;
    if (!GetConsoleMode(input_, &savedInputMode_) || !GetConsoleMode(output_, &savedOutputMode_)) return false;
    if (!SetConsoleMode(output_, kOutputMode)) return false;  // a console without VT output
    GetConsoleCursorInfo(output_, &savedCursor_);
    SetConsoleMode(input_, kInputMode);
    taken_ = true;
    // The title before any picture: Wine sends its row again after a new title.
    if (!title_.empty()) {
        std::vector<wchar_t> old(kTitleCapacity, L'\0');
        const DWORD length = GetConsoleTitleW(old.data(), kTitleCapacity);
        savedTitle_.assign(old.data(), length);
        SetConsoleTitleW(title_.c_str());
    }
    // Hidden for the console itself as well: Wine shows its own cursor after each write.
    CONSOLE_CURSOR_INFO hidden = savedCursor_;
    hidden.bVisible = FALSE;
    if (hidden.dwSize == 0) hidden.dwSize = 25;
    SetConsoleCursorInfo(output_, &hidden);
    Write(kEnterSequence);
    return true;
}

void ConsoleDevice::GiveBack() {
    if (!taken_) return;
    taken_ = false;
    if (!title_.empty()) SetConsoleTitleW(savedTitle_.c_str());
    Write(kLeaveSequence);
    DiscardTypingUntilPause();
    if (savedCursor_.dwSize != 0) SetConsoleCursorInfo(output_, &savedCursor_);
    SetConsoleMode(output_, savedOutputMode_);
    SetConsoleMode(input_, savedInputMode_);
}

void ConsoleDevice::Size(int& columns, int& rows) const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info) && info.srWindow.Right >= info.srWindow.Left &&
        info.srWindow.Bottom >= info.srWindow.Top) {
        columns = info.srWindow.Right - info.srWindow.Left + 1;
        rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        return;
    }
    columns = 80;
    rows = 24;
}

void ConsoleDevice::Write(std::string_view bytes) {
    int columns, rows;
    Size(columns, rows);
    for (const std::string& piece : pieces_.Split(bytes, columns)) Send(piece);
}

void ConsoleDevice::Send(std::string_view bytes) {
    const std::wstring wide = platform::host::WideFromUtf8(std::string(bytes));
    std::size_t sent = 0;
    while (sent < wide.size()) {
        DWORD written = 0;
        if (!WriteConsoleW(output_, wide.data() + sent, static_cast<DWORD>(wide.size() - sent), &written, nullptr) ||
            written == 0) {
            return;  // a console that takes nothing more: the picture is lost, the run goes on
        }
        sent += written;
    }
}

void ConsoleDevice::DiscardTypedAhead() { FlushConsoleInputBuffer(input_); }

void ConsoleDevice::DiscardTypingUntilPause() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point latest = start + platform::host::process::kLongestDiscard;
    // Keys still waiting to be read were typed just now (a key let go is none).
    INPUT_RECORD pending[64];
    DWORD count = 0;
    if (PeekConsoleInputW(input_, pending, 64, &count)) {
        for (DWORD i = 0; i < count; ++i) {
            if (pending[i].EventType == KEY_EVENT && pending[i].Event.KeyEvent.bKeyDown) lastKey_ = start;
        }
    }
    FlushConsoleInputBuffer(input_);
    HANDLE waits[2] = {input_, static_cast<HANDLE>(platform::host::StopEvent())};
    const DWORD handles = waits[1] != nullptr ? 2 : 1;
    while (!platform::host::process::StopSignals::Pending()) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point until = std::min(lastKey_ + platform::host::process::kTypingPause, latest);
        if (now >= until) break;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        const DWORD woken = WaitForMultipleObjects(handles, waits, FALSE, static_cast<DWORD>(wait.count()));
        if (woken != WAIT_OBJECT_0) break;  // the pause, a stop, or a console gone
        INPUT_RECORD records[16];
        DWORD read = 0;
        if (!ReadConsoleInputW(input_, records, 16, &read)) break;
        for (DWORD i = 0; i < read; ++i) {
            if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown) lastKey_ = Clock::now();
        }
    }
}

}  // namespace noctivor::backends::terminal::windows
