// The Windows console a run takes: VT output on the alternate screen with no
// cursor, key records for input, its modes, title and cursor put back
// exactly when it is given back. The output goes out in pieces that Wine's
// console places right too (console_pieces).
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "backends/terminal/windows/console_pieces.h"

namespace noctivor::backends::terminal::windows {

class ConsoleDevice {
public:
    // The console of standard input and output when both are one; else,
    // when `forced`, the console the process is attached to. Nothing
    // without a console.
    static std::unique_ptr<ConsoleDevice> Open(bool standardStreamsAreConsole, bool forced);
    ConsoleDevice(HANDLE input, HANDLE output, bool ownsHandles);
    ~ConsoleDevice();
    ConsoleDevice(const ConsoleDevice&) = delete;
    ConsoleDevice& operator=(const ConsoleDevice&) = delete;

    // The title shown while the console is taken and given back with it; before Take.
    void ShowTitle(const std::string& title);

    // VT output (its processing switched on, no autowrap), the alternate
    // screen, no cursor; input as key records and size changes, with Ctrl-C
    // and Ctrl-Break left to the console as its stop events. False when
    // the console cannot take VT output.
    bool Take();
    // Keys typed on are discarded until the typing pauses (as on every
    // host: the rest of a password typed too long never reaches the shell),
    // then everything Take changed is put back as it was. Safe to call when
    // not taken.
    void GiveBack();
    bool taken() const { return taken_; }

    // The window's size in cells; 80 x 24 when the console does not say.
    void Size(int& columns, int& rows) const;
    // Writes all of `bytes` (VT output in UTF-8).
    void Write(std::string_view bytes);
    HANDLE input() const { return input_; }
    // A key was read just now: the typing pause is counted from here.
    void NoteKeyRead() { lastKey_ = std::chrono::steady_clock::now(); }
    void DiscardTypedAhead();

private:
    void Send(std::string_view bytes);
    void DiscardTypingUntilPause();

    HANDLE input_, output_;
    bool ownsHandles_;
    bool taken_ = false;
    std::wstring title_;
    std::wstring savedTitle_;
    DWORD savedInputMode_ = 0, savedOutputMode_ = 0;
    CONSOLE_CURSOR_INFO savedCursor_{};
    ConsolePieces pieces_;
    std::chrono::steady_clock::time_point lastKey_{};
};

}  // namespace noctivor::backends::terminal::windows
