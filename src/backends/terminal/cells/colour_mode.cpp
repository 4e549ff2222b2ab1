#include "backends/terminal/cells/colour_mode.h"

#include <string>

namespace noctivor::backends::terminal::cells {
namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

ColourMode ChooseColourMode(const app::settings::TerminalSettings& settings, bool terminfoHasRgb) {
    switch (settings.colours) {
        case app::settings::TerminalColours::kTrueColour:
            return ColourMode::kTrueColour;
        case app::settings::TerminalColours::kPalette256:
            return ColourMode::kPalette256;
        case app::settings::TerminalColours::kAuto:
            break;
    }
    if (settings.colourTermSaysTrueColour || terminfoHasRgb ||
        settings.multiplexer == app::settings::Multiplexer::kTmux || EndsWith(settings.term, "-direct")) {
        return ColourMode::kTrueColour;
    }
    return ColourMode::kPalette256;
}

}  // namespace noctivor::backends::terminal::cells
