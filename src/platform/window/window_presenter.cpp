#include "platform/window/window_presenter.h"

#include <SDL.h>

#include <algorithm>

#include "platform/window/picture_layout.h"

namespace noctivor::platform {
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
    if (renderer_ != nullptr) {
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     VgaScreen::kWidth, VgaScreen::kHeight);
    }
    if (picture_ == nullptr) {
        problem = SDL_GetError();
        Close();
        return false;
    }
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    stale_ = true;
    return true;
}

void WindowPresenter::Close() {
    if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    enlarged_ = picture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    enlargedWidth_ = enlargedHeight_ = 0;
}

bool WindowPresenter::EnsureEnlargedTexture(int width, int height) {
    if (enlarged_ != nullptr && enlargedWidth_ == width && enlargedHeight_ == height) return true;
    if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
    enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
    enlargedWidth_ = enlarged_ != nullptr ? width : 0;
    enlargedHeight_ = enlarged_ != nullptr ? height : 0;
    if (enlarged_ != nullptr) SDL_SetTextureBlendMode(enlarged_, SDL_BLENDMODE_NONE);
    return enlarged_ != nullptr;
}

void WindowPresenter::Present(const VgaScreen& screen) {
    if (!isOpen()) return;
    stale_ = false;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) == 0) {
        ExpandPicture(screen, BuildColourLookup(screen.palette()), pixels, pitch);
        SDL_UnlockTexture(picture_);
    }

    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const PictureLayout layout = LayOutPicture(outputWidth, outputHeight);
    const SDL_Rect target{layout.x, layout.y, layout.width, layout.height};

    SDL_Texture* shown = picture_;
    int shownWidth = VgaScreen::kWidth, shownHeight = VgaScreen::kHeight;
    if ((layout.preScaleX > 1 || layout.preScaleY > 1) &&
        EnsureEnlargedTexture(VgaScreen::kWidth * layout.preScaleX, VgaScreen::kHeight * layout.preScaleY)) {
        SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
        SDL_SetRenderTarget(renderer_, enlarged_);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        shown = enlarged_;
        shownWidth = enlargedWidth_;
        shownHeight = enlargedHeight_;
    }
    // A copy of the same size stays exact; only a true change of size is filtered.
    const bool sameSize = shownWidth == layout.width && shownHeight == layout.height;
    SDL_SetTextureScaleMode(shown, sameSize ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (layout.width > 0) SDL_RenderCopy(renderer_, shown, nullptr, &target);
    SDL_RenderPresent(renderer_);
    ++presentCount_;
}

void WindowPresenter::ToggleFullscreen() {
    if (!isOpen()) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    stale_ = true;
}

}  // namespace noctivor::platform
