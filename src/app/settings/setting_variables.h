// The variables a run reads, named once: --help lists them from here, and a
// test holds the man page, the pages and the code's own reads to this list.
#pragma once

namespace noctivor::app::settings {

struct SettingVariable {
    const char* name;
    const char* value;  // what it holds, as --help shows it: NAME=VALUE
    const char* help;   // one short line
};

inline constexpr SettingVariable kSettingVariables[] = {
    {"NOCTIVOR_DRIVE_C", "DIR", "as -C (a folder or a disk image), which wins over it; ~ is expanded"},
    {"NOCTIVOR_DISPLAY", "KIND", "as --display, which wins over it"},
    {"NOCTIVOR_PERMUTATION_TEXT", "TEXT", "the screen saver's 245-digit PermutationText"},
    {"NOCTIVOR_SCREENSHOTS", "DIR", "headless: a PNG of the screen before each key"},
    {"NOCTIVOR_TERMINAL_COLOURS", "MODE", "terminal colours: auto, truecolor or 256"},
    {"NOCTIVOR_TERMINAL_GRAPHICS", "HOW", "terminal picture: auto, kitty, sixel or cells"},
    {"NOCTIVOR_SDL_VIDEODRIVER", "LIST", "the SDL video drivers the window tries"},
};

}  // namespace noctivor::app::settings
