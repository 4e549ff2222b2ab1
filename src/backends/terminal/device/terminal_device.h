// The terminal the run takes: its descriptors, its settings saved and put
// back exactly, its size, and the output written in whole unless a stop signal
// or a stop request comes first. However the run ends (orderly, stopped from
// outside, a fatal signal), the terminal is given back; SIGTSTP gives it back
// for as long as the process is stopped.
#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "backends/terminal/device/terminal_title.h"

namespace noctivor::backends::terminal::device {

class TerminalDevice {
public:
    // Standard input and output when both are a terminal; else, when `forced`,
    // the controlling terminal. Nothing when neither can be had, or when
    // `term` (TERM) is unset or dumb.
    static std::unique_ptr<TerminalDevice> Open(const std::string& term, bool standardStreamsAreTerminal, bool forced);
    TerminalDevice(int inFd, int outFd, bool ownsFd);
    ~TerminalDevice();
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    // The title shown while the terminal is taken and given back with it;
    // before Take.
    void ShowTitle(const TitleSequences& title);

    // Raw input (every key a byte, Ctrl-C, Ctrl-S and Ctrl-Z included, no
    // echo), the alternate screen, no cursor, no autowrap; SIGWINCH noticed,
    // SIGTSTP and SIGCONT served, and a fatal signal's handler ready to give
    // everything back. False when the settings cannot be changed.
    bool Take();
    // Keys typed on are discarded until the typing pauses, then everything
    // Take changed is put back as it was. Safe to call when not taken.
    void GiveBack();
    bool taken() const { return taken_; }

    // Serves a SIGTSTP or SIGCONT noted since the last call: the terminal given
    // back, the process stopped, the terminal taken again once continued. True
    // when the screen must be painted afresh (after that, or after output that
    // was cut short). Ends the run (kInterrupted) when the terminal cannot be
    // taken again.
    bool ServeJobControl();

    // The size in cells; 80 x 24 when the terminal does not say.
    void Size(int& columns, int& rows) const;
    // The text area in pixels as the terminal's driver holds it; 0 x 0 when not said.
    void PixelSize(int& width, int& height) const;
    // What a picture mode adds to taking the terminal (sent now, and each time
    // it is taken again) and to giving it back (sent first, on every ending,
    // a fatal signal's too): at most 48 bytes each.
    void SetPictureModes(std::string enter, std::string leave);
    // True once after each change of size.
    static bool TakeResized();
    // True once after the screen was cleared in taking the terminal (at the
    // start, or again after a stop), so that the first layout need not clear it again.
    bool TakeFreshlyCleared() { return std::exchange(freshlyCleared_, false); }

    // Writes all of `bytes`, waiting for a terminal that is slow to take
    // them, but no longer once a stop signal or SIGTSTP has come.
    void Write(std::string_view bytes);
    // Up to `capacity` bytes of input that are there now (0: none, or the read
    // was interrupted); -1 once the input has ended.
    int Read(char* buffer, int capacity);
    void DiscardTypedAhead();
    int inFd() const { return inFd_; }
    int outFd() const { return outFd_; }

private:
    bool Acquire();
    // The alternate screen, cleared, and the picture mode's own bytes.
    void SendEnterSequence();
    // leave_ and cutLeave_ from the picture mode's and the title's bytes.
    void ComposeLeaveBytes();
    void Release(bool awaitTypingPause);
    // Sends `bytes`; false when cut short. `untilRequest`: waits as long as
    // needed unless a stop or SIGTSTP comes; else gives up after a moment.
    bool Send(std::string_view bytes, bool untilRequest);

    int inFd_, outFd_;
    bool ownsFd_;
    // The output terminal opened again without blocking, so that no write
    // outlasts a stop signal; -1 when it cannot be had (outFd_ is used).
    int writeFd_ = -1;
    bool taken_ = false;
    bool writeFailed_ = false;
    bool outputCut_ = false;  // output stopped in the middle; the picture is not what was sent
    bool freshlyCleared_ = false;
    TitleSequences title_;
    std::string pictureEnter_, pictureLeave_;
    // What gives the terminal back, the picture and the old title included; a
    // fatal signal's handler sends the second.
    std::string leave_, cutLeave_;
    termios saved_{};
    termios raw_{};
    std::chrono::steady_clock::time_point lastKey_{};
};

}  // namespace noctivor::backends::terminal::device
