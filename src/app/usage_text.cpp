#include "app/usage_text.h"

#ifndef NOCTIVOR_VERSION
#error "NOCTIVOR_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace noctivor::app {

std::string HelpText() {
    return R"(Usage: noctivor [-C DIR | --drive-c=DIR] [--create] [-q | --quiet]
                [--display=auto|window|terminal|headless] [PATH]
       noctivor --help | --version

Changes the password of the DUSKVEIL screen saver, kept scrambled in
C:\DUSKVEIL.CFG: type the current password (a star for each correct key; five
wrong keys end the run), then a new one of 3 to 8 characters and Enter.
Ctrl-F9 leaves a run in a window or a terminal at once, changing nothing.

PATH is the folder that stands for drive C:, as -C, or the password file in
it (DUSKVEIL.CFG in any case), which means -C on its folder.

Options:
  -C, --drive-c=DIR   the folder that stands for drive C:, so that
                      C:\DUSKVEIL.CFG is DIR/DUSKVEIL.CFG; by default
                      $XDG_DATA_HOME/noctivor (~/.local/share/noctivor)
      --create        make the first password file of a drive that has
                      none: only the new password is asked for; refused
                      where a password file is there
      --display=KIND  auto (the default: a window on a desktop, else this
                      terminal), window, terminal, or headless (keys as bytes
                      on standard input)
  -q, --quiet         no notes on standard error after the run
  -h, --help          show this help and exit
  -V, --version       show the version and exit

Environment:
  NOCTIVOR_DRIVE_C=DIR            as -C, which wins over it; ~ is expanded
  NOCTIVOR_DISPLAY=KIND           as --display, which wins over it
  NOCTIVOR_PERMUTATION_TEXT=TEXT  the screen saver's PermutationText, 245 digits
  NOCTIVOR_SCREENSHOTS=DIR        headless: a PNG of the screen before each key
  NOCTIVOR_TERMINAL_COLOURS=MODE  terminal colours: auto, truecolor or 256
  NOCTIVOR_TERMINAL_GRAPHICS=HOW  terminal picture: auto, kitty, sixel or cells
  NOCTIVOR_SDL_VIDEODRIVER=LIST   the SDL video drivers the window tries

Exit status:
  0  the new password was saved
  1  a failure ended the run with the fatal report on standard
     output; the password file is as it was
  2  the fifth wrong key ended the run; nothing was changed
  3  headless key input ended while a key was awaited; nothing was changed
  4  stopped from outside (Ctrl-F9, window closed, SIGINT, SIGTERM, SIGHUP)
  5  an option or a setting was refused before the screen was taken

Example: the screen saver runs in an emulator with ~/dos/c mounted as drive C:
  noctivor -C ~/dos/c
From a script, with the current password OLD and the new one NEW1:
  printf 'OLDnew1\r' | noctivor -C ~/dos/c --display=headless
The first password file of a drive, with the password NEW1:
  printf 'new1\r' | noctivor --create ~/dos/c --display=headless

See noctivor(1) for more.
)";
}

std::string VersionText() {
    return std::string("noctivor ") + NOCTIVOR_VERSION +
           "\n"
           "Copyright (c) 2026 the noctivor developers\n"
           "License MIT: <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace noctivor::app
