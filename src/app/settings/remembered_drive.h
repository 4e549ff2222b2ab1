// The folder a window run was given as drive C: through the file chooser,
// remembered for the next start that names none, in the user's
// configuration directory (on Windows the user's local application data):
// one line, the folder's path.
#pragma once

#include <optional>
#include <string>

#include "app/settings/environment.h"

namespace noctivor::app::settings {

// $XDG_CONFIG_HOME/noctivor/drive-c (an absolute XDG_CONFIG_HOME only), else
// ~/.config/noctivor/drive-c; nothing without a HOME to put it in. On
// Windows %APPDATA%\noctivor\drive-c, an absolute APPDATA only.
std::optional<std::string> RememberedDriveFile(const Environment& environment);

// The folder the file's text names: its first line (on Windows ending in CR
// LF or LF), an absolute path without control bytes; nothing for any other
// text.
std::optional<std::string> RememberedDriveOf(const std::string& text);

// The text that remembers `folder`.
std::string RememberedDriveText(const std::string& folder);

// The folder remembered in `file`, or nothing: the file is read only when it
// is a regular file of this user's (on Windows: a file, not a link, in the
// user's own profile), and only its first 4096 bytes.
std::optional<std::string> ReadRememberedDrive(const std::string& file);

// Remembers `folder` in `file`, whole or not at all (a temporary file renamed
// over it), making the folders above it (mode 0700, as XDG asks; on Windows
// with the profile's own access) where missing; false, with errno set, when
// it cannot.
bool RememberDrive(const std::string& file, const std::string& folder);

}  // namespace noctivor::app::settings
