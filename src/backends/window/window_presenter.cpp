#include "backends/window/window_presenter.h"

#include <SDL.h>

#include <algorithm>

#include "backends/window/picture_layout.h"
#include "backends/window/picture_scaler.h"

namespace noctivor::platform::window {
namespace {

// The first window is as large as fits comfortably, at most three times the
// 4:3 picture: larger only costs memory until someone asks for full screen.
constexpr int kLargestStartFactor = 3;

void StartSize(int& width, int& height) {
    int factor = kLargestStartFactor;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        factor = std::clamp(std::min(usable.w * 9 / 10 / 320, usable.h * 9 / 10 / 240), 1, kLargestStartFactor);
    }
    width = 320 * factor;
    height = 240 * factor;
}

}  // namespace

WindowPresenter::~WindowPresenter() { Close(); }

bool WindowPresenter::Open(std::string& problem) {
    Close();
    int width, height;
    StartSize(width, height);
    window_ = SDL_CreateWindow("noctivor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE);
    if (window_ != nullptr) {
        SDL_SetWindowMinimumSize(window_, 320, 240);
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (renderer_ == nullptr) {
        problem = SDL_GetError();
        Close();
        return false;
    }
    stale_ = true;
    return true;
}

void WindowPresenter::Close() {
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    picture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    pictureFactor_ = 0;
}

bool WindowPresenter::EnsurePictureTexture(int factor) {
    if (picture_ != nullptr && pictureFactor_ == factor) return true;
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 320 * factor,
                                 240 * factor);
    pictureFactor_ = picture_ != nullptr ? factor : 0;
    if (picture_ == nullptr) return false;
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    // Only used below 320 x 240, where the picture must shrink; otherwise the copy is 1:1.
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeLinear);
    return true;
}

void WindowPresenter::Present(const VgaScreen& screen) {
    if (!isOpen()) return;
    stale_ = false;
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const PictureLayout layout = LayOutPicture(outputWidth, outputHeight);

    if (layout.width != outputWidth || layout.height != outputHeight) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);  // the bars; a picture filling the window needs none
    }
    if (layout.width > 0 && EnsurePictureTexture(layout.factor)) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) == 0) {
            ScalePicture(screen, BuildColourLookup(screen.palette()), layout.factor, pixels, pitch);
            SDL_UnlockTexture(picture_);
        }
        const SDL_Rect target{layout.x, layout.y, layout.width, layout.height};
        SDL_RenderCopy(renderer_, picture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
    ++presentCount_;
}

void WindowPresenter::ToggleFullscreen() {
    if (!isOpen()) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    stale_ = true;
}

}  // namespace noctivor::platform::window
