// The Windows console's peer: a hello world importing the DLLs noctivor.exe
// imports (tools/bench/win32_imports.h) that turns on VT output as noctivor's
// console does and writes one screen of upper half blocks in 24-bit colours,
// a new pair of colours every eight columns, on the alternate screen; then
// it waits for a key. Wine counts escape bytes as printed width and breaks
// the line past the last column, so, as noctivor's console does, each run of
// eight is one write of its own, placed by an absolute cursor move and ended
// by a carriage return. What Windows and the console take to a first full
// screen, without the dialogue.
#include <windows.h>

#include <string>

#include "win32_imports.h"

namespace {

constexpr int kRun = 8;

// The run of kRun cells from `column` of `row` (both from 0).
std::wstring Run(int row, int column, int columns) {
    const int shade = (row * 10 + column) % 256;
    std::wstring text = L"\x1b[" + std::to_wstring(row + 1) + L";" + std::to_wstring(column + 1) + L"H\x1b[38;2;" +
                        std::to_wstring(shade) + L";0;" + std::to_wstring(255 - shade) + L";48;2;0;" +
                        std::to_wstring(shade) + L";0m";
    for (int cell = column; cell < column + kRun && cell < columns; ++cell) text += L'\u2580';
    return text + L"\r";
}

void Write(HANDLE output, const std::wstring& text) {
    DWORD written = 0;
    WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int main(int argc, char**) {
    bench::ImportNoctivorsDlls(argc > 99);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode)) return 1;
    SetConsoleMode(output, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
    int columns = 80, rows = 24;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output, &info)) {
        columns = info.srWindow.Right - info.srWindow.Left + 1;
        rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
    Write(output, L"\r\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J");
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; column += kRun) Write(output, Run(row, column, columns));
    }
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read)) break;
        if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    Write(output, L"\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l");
    SetConsoleMode(output, mode);
    return 0;
}
