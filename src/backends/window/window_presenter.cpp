#include "backends/window/window_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#ifndef _WIN32
#include "backends/window/x11_window_name.h"
#endif

namespace noctivor::backends::window {

using platform::pc::BuildColourLookup;
using platform::pc::LayOutPicture;
using platform::pc::PictureLayout;
using platform::pc::RowRange;
using platform::pc::RowsShowingLines;
using platform::pc::ScalePictureRows;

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

// 32-bit pixels of 8-bit channels: the picture is made straight in them.
bool TakesPictureDirectly(const SDL_PixelFormat& format) {
    return format.BytesPerPixel == 4 && format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0;
}

// The layout fills its rectangle with the picture at its factor, unshrunk.
bool IsWholeFactor(const PictureLayout& layout) { return layout.width == 320 * layout.factor; }

}  // namespace

std::vector<LineSpan> ChangedLines(const std::uint8_t* shown, const std::uint8_t* now) {
    constexpr int kWidth = platform::pc::VgaScreen::kWidth;
    std::vector<LineSpan> spans;
    for (int line = 0; line < platform::pc::VgaScreen::kHeight; ++line) {
        const std::size_t offset = static_cast<std::size_t>(line * kWidth);
        if (std::memcmp(shown + offset, now + offset, kWidth) == 0) continue;
        if (!spans.empty() && line - spans.back().last <= kJoinGap) {
            spans.back().last = line;
        } else {
            spans.push_back({line, line});
        }
    }
    if (spans.size() > kMostSpans) spans = {{spans.front().first, spans.back().last}};
    return spans;
}

WindowPresenter::~WindowPresenter() { Close(); }

bool WindowPresenter::Open(std::string& problem) {
    Close();
    int width, height;
    StartSize(width, height);
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
        problem = SDL_GetError();
        return false;
    }
#ifndef _WIN32
    NameX11Window(window_, title_);  // Windows takes SDL's UTF-8 title as it is
#endif
    SDL_SetWindowMinimumSize(window_, 320, 240);
    stale_ = true;
    return true;
}

void WindowPresenter::Close() {
    if (staging_ != nullptr) SDL_FreeSurface(staging_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);  // frees its framebuffer too
    staging_ = nullptr;
    window_ = nullptr;
    shownSurface_ = nullptr;
    shownWidth_ = shownHeight_ = 0;
}

SDL_Surface* WindowPresenter::Framebuffer(bool& same) {
    // SDL makes a new framebuffer after the window's size changed.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    same = surface != nullptr && surface == shownSurface_ && surface->w == shownWidth_ && surface->h == shownHeight_;
    return surface;
}

void WindowPresenter::MakeLookup(const platform::pc::VgaScreen& screen, const SDL_PixelFormat& format) {
    lookup_ = BuildColourLookup(screen.palette());
    if (!TakesPictureDirectly(format)) return;  // made in 0x00RRGGBB, converted by SDL
    for (std::uint32_t& colour : lookup_) {
        colour = SDL_MapRGB(&format, static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                            static_cast<Uint8>(colour));
    }
}

void WindowPresenter::DrawRows(const platform::pc::VgaScreen& screen, SDL_Surface& target, RowRange rows) {
    const PictureLayout layout = LayOutPicture(target.w, target.h);
    if (layout.width <= 0) return;
    const bool direct = TakesPictureDirectly(*target.format);
    if (direct && IsWholeFactor(layout)) {
        if (SDL_MUSTLOCK(&target) && SDL_LockSurface(&target) != 0) return;
        auto* start = static_cast<std::uint8_t*>(target.pixels) + (layout.y + rows.first) * target.pitch + layout.x * 4;
        ScalePictureRows(screen, lookup_, layout.factor, rows, start, target.pitch);
        if (SDL_MUSTLOCK(&target)) SDL_UnlockSurface(&target);
        return;
    }
    // Made aside first: in the framebuffer's own format when it is 32-bit, so
    // that shrinking needs no conversion, else in 0x00RRGGBB.
    const int width = 320 * layout.factor, height = 240 * layout.factor;
    const Uint32 format = direct ? target.format->format : Uint32{SDL_PIXELFORMAT_RGB888};
    if (staging_ == nullptr || staging_->w != width || staging_->h != height || staging_->format->format != format) {
        if (staging_ != nullptr) SDL_FreeSurface(staging_);
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
        if (staging_ == nullptr) return;
    }
    ScalePictureRows(screen, lookup_, layout.factor, rows,
                     static_cast<std::uint8_t*>(staging_->pixels) + rows.first * staging_->pitch, staging_->pitch);
    if (IsWholeFactor(layout)) {
        SDL_Rect from{0, rows.first, width, rows.end - rows.first};
        SDL_Rect to{layout.x, layout.y + rows.first, width, rows.end - rows.first};
        SDL_BlitSurface(staging_, &from, &target, &to);
        return;
    }
    // Smaller than 320 x 240: the smallest picture filtered down to fit.
    SDL_Rect to{layout.x, layout.y, layout.width, layout.height};
    if (direct) {
        SDL_SoftStretchLinear(staging_, nullptr, &target, &to);
    } else {
        SDL_BlitScaled(staging_, nullptr, &target, &to);
    }
}

void WindowPresenter::Present(const platform::pc::VgaScreen& screen) {
    if (!isOpen()) return;
    bool same = false;
    SDL_Surface* surface = Framebuffer(same);
    if (surface == nullptr) return;  // stays stale: tried again at the next poll
    stale_ = false;
    MakeLookup(screen, *surface->format);
    const PictureLayout layout = LayOutPicture(surface->w, surface->h);
    // The black bars around the picture; a picture filling the window needs none.
    const SDL_Rect bars[4] = {{0, 0, surface->w, layout.y},
                              {0, layout.y + layout.height, surface->w, surface->h - layout.y - layout.height},
                              {0, layout.y, layout.x, layout.height},
                              {layout.x + layout.width, layout.y, surface->w - layout.x - layout.width, layout.height}};
    SDL_FillRects(surface, bars, 4, SDL_MapRGB(surface->format, 0, 0, 0));
    DrawRows(screen, *surface, {0, 240 * layout.factor});
    SDL_UpdateWindowSurface(window_);
    shownSurface_ = surface;
    shownWidth_ = surface->w;
    shownHeight_ = surface->h;
    ++presentCount_;
}

void WindowPresenter::PresentLines(const platform::pc::VgaScreen& screen, const std::vector<LineSpan>& lines) {
    if (!isOpen() || lines.empty()) return;
    bool same = false;
    SDL_Surface* surface = Framebuffer(same);
    const PictureLayout layout = surface != nullptr ? LayOutPicture(surface->w, surface->h) : PictureLayout{};
    if (stale_ || !same || !IsWholeFactor(layout) || layout.width <= 0) {
        Present(screen);  // a new framebuffer, or a shrunk picture whose rows all mix
        return;
    }
    std::vector<SDL_Rect> rects;
    for (const LineSpan& span : lines) {
        const RowRange rows = RowsShowingLines(layout.factor, span.first, span.last);
        DrawRows(screen, *surface, rows);
        rects.push_back({layout.x, layout.y + rows.first, layout.width, rows.end - rows.first});
    }
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    ++presentCount_;
}

void WindowPresenter::ToggleFullscreen() {
    if (!isOpen()) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    stale_ = true;
}

}  // namespace noctivor::backends::window
