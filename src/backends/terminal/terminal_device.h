// The terminal the run takes: its descriptors, its settings saved and put
// back exactly, its size, and the output written in whole.
#pragma once

#include <termios.h>

#include <memory>
#include <string_view>

#include "platform/environment.h"

namespace noctivor::platform::terminal {

class TerminalDevice {
public:
    // Standard input and output when both are a terminal; else, when `forced`,
    // the controlling terminal. Nothing when neither can be had.
    static std::unique_ptr<TerminalDevice> Open(const Environment& environment, bool forced);
    TerminalDevice(int inFd, int outFd, bool ownsFd) : inFd_(inFd), outFd_(outFd), ownsFd_(ownsFd) {}
    ~TerminalDevice();
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    // Raw input (every key a byte, Ctrl-C and Ctrl-S included, no echo), the
    // alternate screen, no cursor, no autowrap; SIGWINCH noticed. False when the
    // settings cannot be changed.
    bool Take();
    // Everything Take changed, back as it was. Safe to call when not taken.
    void GiveBack();
    bool taken() const { return taken_; }

    // The size in cells; 80 x 24 when the terminal does not say.
    void Size(int& columns, int& rows) const;
    // True once after each change of size.
    static bool TakeResized();

    void Write(std::string_view bytes);
    // Up to `capacity` bytes of input that are there now; -1 once the input has ended.
    int Read(char* buffer, int capacity);
    void DiscardTypedAhead();
    int inFd() const { return inFd_; }
    int outFd() const { return outFd_; }

private:
    int inFd_, outFd_;
    bool ownsFd_;
    bool taken_ = false;
    bool writeFailed_ = false;
    termios saved_{};
};

}  // namespace noctivor::platform::terminal
