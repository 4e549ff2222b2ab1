// The window's name as every X11 window manager and tool reads it: SDL
// writes WM_NAME in the locale's encoding (Latin-1 bytes of the UTF-8 title
// in the C locale) and _NET_WM_NAME only in a UTF-8 one. So the title is
// written again, _NET_WM_NAME in UTF-8 and WM_NAME in plain ASCII, which no
// reader can take for another encoding.
#pragma once

#include <string>

struct SDL_Window;

namespace noctivor::backends::window {

// Names `window` `title` (UTF-8) when SDL shows it through X11; elsewhere
// (Wayland, SDL's dummy driver) SDL's own title stands.
void NameX11Window(SDL_Window* window, const std::string& title);

// `utf8` in plain ASCII for WM_NAME: dashes as '-', any other character
// beyond ASCII (or byte that is no UTF-8) as '?'.
std::string AsciiTitle(const std::string& utf8);

}  // namespace noctivor::backends::window
