// SDL's message box, for the note after a window run (see app/settings/note_box.h).
#pragma once

#include <cstddef>
#include <string>

namespace noctivor::backends::window::desktop {

// `text` with spaces turned into line breaks so that no line is longer than
// `width` bytes, but where one word alone is: SDL's X11 box draws each line
// whole, however wide, and a note is one line on standard error.
std::string WrappedForMessageBox(const std::string& text, std::size_t width = 72);

// Shows `text`, wrapped, under the title "noctivor" and waits until the box
// is closed; false when no box could be shown. Needs no window nor SDL
// started: SDL opens its own connection to the display server for the box.
// `kind` is an app::settings::NoteBoxKind: information, warning or error.
bool ShowMessageBox(const std::string& text, int kind);

}  // namespace noctivor::backends::window::desktop

// The module's entry for ShowMessageBox, looked up by this name.
extern "C" bool noctivor_show_message_box(const char* text, int kind);
inline constexpr const char* kMessageBoxEntry = "noctivor_show_message_box";
