// The reference for the window benchmark: a bare SDL2 program doing what
// noctivor does up to its first frame, and nothing else: a resizable window
// with a minimum size, text input on, and the picture drawn once.
// Usage:
//   bare_window texture W H PW PH [SECONDS]  a streaming texture of PW x PH,
//       uploaded once and copied into the window by the renderer (the way
//       noctivor drew before it drew into the framebuffer);
//   bare_window surface W H PW PH [SECONDS]  the picture written once into the
//       window's framebuffer, the whole window sent (the way noctivor draws);
//   bare_window repaint W H PW PH RUNS       the cost of showing the whole
//       picture again, RUNS times each way: the renderer's copy and present
//       alone, and the whole framebuffer sent; prints two medians, in ms,
//       each up to the pixels reaching the X server.
// The window stays for SECONDS (default 0) after the first frame.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "x_round_trip.h"

namespace {

double NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Some picture: one colour a row, as a frame of outlines has.
void FillPicture(void* pixels, int pitch, int width, int height) {
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
        std::fill(row, row + width, static_cast<Uint32>(y * 0x010203));
    }
}

void Stay(int seconds) {
    const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(seconds) * 1000;
    SDL_Event event;
    while (SDL_GetTicks() < end) SDL_WaitEventTimeout(&event, 100);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: bare_window texture|surface|repaint W H PW PH [SECONDS|RUNS]\n");
        return 2;
    }
    const char* mode = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const int pictureWidth = std::atoi(argv[4]), pictureHeight = std::atoi(argv[5]);
    const int last = argc > 6 ? std::atoi(argv[6]) : 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) return 1;
    SDL_SetWindowMinimumSize(window, 320, 240);
    SDL_StartTextInput();
    const SDL_Rect target{(width - pictureWidth) / 2, (height - pictureHeight) / 2, pictureWidth, pictureHeight};

    if (std::strcmp(mode, "surface") == 0) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface == nullptr) return 1;
        SDL_FillRect(surface, nullptr, 0);
        FillPicture(static_cast<Uint8*>(surface->pixels) + target.y * surface->pitch + target.x * 4, surface->pitch,
                    pictureWidth, pictureHeight);
        SDL_UpdateWindowSurface(window);
        Stay(last);
        SDL_Quit();
        return 0;
    }

    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    SDL_Texture* texture = renderer != nullptr
                               ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                   pictureWidth, pictureHeight)
                               : nullptr;
    if (texture == nullptr) return 1;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return 1;
    FillPicture(pixels, pitch, pictureWidth, pictureHeight);
    SDL_UnlockTexture(texture);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);
    if (std::strcmp(mode, "repaint") != 0) {
        Stay(last);
        SDL_Quit();
        return 0;
    }

    std::vector<double> copies;
    for (int run = 0; run < last; ++run) {
        const double start = NowMs();
        SDL_RenderCopy(renderer, texture, nullptr, &target);
        SDL_RenderPresent(renderer);
        bench::WaitForXServer(window);
        copies.push_back(NowMs() - start);
    }
    SDL_DestroyRenderer(renderer);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    std::vector<double> sends;
    for (int run = 0; surface != nullptr && run < last; ++run) {
        const double start = NowMs();
        SDL_UpdateWindowSurface(window);
        bench::WaitForXServer(window);
        sends.push_back(NowMs() - start);
    }
    std::printf("%.3f %.3f\n", Median(copies), Median(sends));
    SDL_Quit();
    return 0;
}
