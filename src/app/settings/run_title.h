// The title a window or a terminal shows during a run: which folder stands
// for drive C: and how to leave, e.g. "noctivor — C: is ~/dos/c — Ctrl+F9 quits";
// "(remembered)" or "(chosen)" after the folder where the file chooser gave it.
#pragma once

#include <string>

#include "app/settings/backend_settings.h"

namespace noctivor::app::settings {

// `home` (HOME) is shown as ~. The folder's bytes are the user's: any control
// character, and anything that is not UTF-8, is shown as '?', so that a path
// can neither end a terminal's title sequence nor upset SDL.
std::string RunTitle(const DriveSettings& drive, const std::string& home);

// `text` with control characters (C0, DEL, C1) and bytes that are not UTF-8 as '?'.
std::string PrintableTitleText(const std::string& text);

}  // namespace noctivor::app::settings
