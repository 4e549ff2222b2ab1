#include "backends/window/desktop/message_box.h"

#include <SDL.h>

#include "app/settings/note_box.h"

namespace noctivor::backends::window::desktop {

std::string WrappedForMessageBox(const std::string& text, std::size_t width) {
    std::string wrapped = text;
    std::size_t lineStart = 0;
    std::size_t lastSpace = std::string::npos;  // in the line being filled
    for (std::size_t at = 0; at < wrapped.size(); ++at) {
        if (wrapped[at] == '\n') {
            lineStart = at + 1;
            lastSpace = std::string::npos;
            continue;
        }
        if (wrapped[at] == ' ') lastSpace = at;
        if (at - lineStart + 1 > width && lastSpace != std::string::npos) {
            wrapped[lastSpace] = '\n';
            lineStart = lastSpace + 1;
            lastSpace = std::string::npos;
        }
    }
    return wrapped;
}

bool ShowMessageBox(const std::string& text, int kind) {
    const Uint32 flags = kind == static_cast<int>(app::settings::NoteBoxKind::kInformation) ? SDL_MESSAGEBOX_INFORMATION
                         : kind == static_cast<int>(app::settings::NoteBoxKind::kWarning)   ? SDL_MESSAGEBOX_WARNING
                                                                                            : SDL_MESSAGEBOX_ERROR;
    return SDL_ShowSimpleMessageBox(flags, "noctivor", WrappedForMessageBox(text).c_str(), nullptr) == 0;
}

}  // namespace noctivor::backends::window::desktop
