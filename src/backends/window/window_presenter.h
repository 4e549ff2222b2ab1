// The window that shows the 320 x 200 picture: the 4:3 picture at the
// window's whole factor, letterboxed, made on the CPU straight into the
// window's own framebuffer, and only the rows that show changed lines are
// made again and sent to the display server.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/monitor_picture.h"
#include "platform/pc/vga_screen.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_PixelFormat;

namespace noctivor::backends::window {

// Lines first to last, both included.
struct LineSpan {
    int first = 0;
    int last = 0;
    bool operator==(const LineSpan&) const = default;
};

// Which of the 200 lines differ between the picture last shown and the screen
// now, so that a repaint scales and sends only those (a star changes 8 lines):
// the runs of differing lines, top to bottom. Runs closer than `kJoinGap`
// lines are joined (one rectangle sent costs more than a few unchanged lines),
// and past `kMostSpans` runs one span covers all.
std::vector<LineSpan> ChangedLines(const std::uint8_t* shown, const std::uint8_t* now);

inline constexpr int kJoinGap = 4;
inline constexpr std::size_t kMostSpans = 8;

class WindowPresenter {
public:
    explicit WindowPresenter(std::string title = "noctivor") : title_(std::move(title)) {}
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Opens the window with its title; false, with SDL's reason, when it cannot.
    bool Open(std::string& problem);
    void Close();
    bool isOpen() const { return window_ != nullptr; }

    // Shows the whole screen through its palette.
    void Present(const platform::pc::VgaScreen& screen);
    // Shows only `lines` of the screen again, the palette being the one last
    // shown; the whole screen when the window has changed since.
    void PresentLines(const platform::pc::VgaScreen& screen, const std::vector<LineSpan>& lines);
    // Asks for the next Present to draw again although the screen is unchanged
    // (the window was resized, uncovered or switched to full screen).
    void Invalidate() { stale_ = true; }
    bool isStale() const { return stale_; }

    void ToggleFullscreen();

    // The SDL window, for tests that look at what it shows.
    SDL_Window* window() const { return window_; }
    std::uint64_t presentCount() const { return presentCount_; }

private:
    // The framebuffer to draw into, and whether it is the one drawn last time.
    SDL_Surface* Framebuffer(bool& same);
    void MakeLookup(const platform::pc::VgaScreen& screen, const SDL_PixelFormat& format);
    // Rows of the picture into the framebuffer at the layout's place.
    void DrawRows(const platform::pc::VgaScreen& screen, SDL_Surface& target, platform::pc::RowRange rows);

    std::string title_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* shownSurface_ = nullptr;  // the framebuffer last drawn into; SDL owns it
    int shownWidth_ = 0, shownHeight_ = 0;
    SDL_Surface* staging_ = nullptr;  // for framebuffers that are not 32-bit, or smaller than 320 x 240
    platform::pc::ColourLookup lookup_{};
    bool stale_ = true;
    std::uint64_t presentCount_ = 0;
};

}  // namespace noctivor::backends::window
