// The reference for the benchmark: a bare SDL2 program that opens a window of
// the given size, presents one black frame and stays for the given seconds.
// Usage: bare_window WIDTH HEIGHT [SECONDS]
#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const int width = argc > 1 ? std::atoi(argv[1]) : 960;
    const int height = argc > 2 ? std::atoi(argv[2]) : 720;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (renderer == nullptr) return 1;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(seconds) * 1000;
    SDL_Event event;
    while (SDL_GetTicks() < end) SDL_WaitEventTimeout(&event, 100);
    SDL_Quit();
    return 0;
}
