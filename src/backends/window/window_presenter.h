// The window that shows the 320 x 200 picture: one streaming texture holding
// the 4:3 picture at the window's whole factor, copied unscaled, letterboxed.
#pragma once

#include <cstdint>
#include <string>

#include "backends/window/colour_lookup.h"
#include "pc/vga_screen.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace noctivor::platform::window {

class WindowPresenter {
public:
    WindowPresenter() = default;
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Opens the window titled "noctivor"; false, with SDL's reason, when it cannot.
    bool Open(std::string& problem);
    void Close();
    bool isOpen() const { return window_ != nullptr; }

    // Shows the screen's attributes through its palette.
    void Present(const VgaScreen& screen);
    // Asks for the next Present to draw again although the screen is unchanged
    // (the window was resized, uncovered or switched to full screen).
    void Invalidate() { stale_ = true; }
    bool isStale() const { return stale_; }

    void ToggleFullscreen();

    // The SDL window, for tests that look at what it shows.
    SDL_Window* window() const { return window_; }
    std::uint64_t presentCount() const { return presentCount_; }

private:
    bool EnsurePictureTexture(int factor);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;  // 320 x 240 times pictureFactor_
    int pictureFactor_ = 0;
    bool stale_ = true;
    std::uint64_t presentCount_ = 0;
};

}  // namespace noctivor::platform::window
