#include "backends/window/sdl_video.h"

#include <SDL.h>

#ifndef _WIN32
#include "backends/window/x11_errors.h"
#endif

namespace noctivor::backends::window {

bool SdlVideo::Start(const std::string& drivers, std::string& problem) {
    // The drivers are forced over SDL's own environment variable as well.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    // The picture is made on the CPU straight into the window's framebuffer
    // (shared memory with the X server): that starts faster and takes far less
    // memory than a GL context, and lets a repaint send only the changed rows.
    // SDL_FRAMEBUFFER_ACCELERATION may still put a GL texture behind the
    // framebuffer, which the benchmark uses for comparison.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Stop signals are the program's own (they end the run at the next poll).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A password tool for a screen saver has no business keeping it away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
#ifndef _WIN32
    KeepXErrorsFromEndingTheRun();
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        problem = SDL_GetError();
        SDL_Quit();
        return false;
    }
    SDL_StartTextInput();
    started_ = true;
    return true;
}

SdlVideo::~SdlVideo() {
    if (started_) SDL_Quit();
}

}  // namespace noctivor::backends::window
