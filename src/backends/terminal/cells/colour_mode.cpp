#include "backends/terminal/cells/colour_mode.h"

#include "shared/quoted_text.h"

namespace noctivor::backends::terminal::cells {
namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

ColourChoice ChooseColourMode(const app::Environment& environment, bool terminfoHasRgb) {
    const std::string forced = environment.Get("NOCTIVOR_TERMINAL_COLOURS").value_or("");
    if (forced == "truecolor" || forced == "truecolour" || forced == "24bit") return {ColourMode::kTrueColour, {}};
    if (forced == "256") return {ColourMode::kPalette256, {}};
    if (!forced.empty() && forced != "auto") {
        return {
            ColourMode::kPalette256,
            "NOCTIVOR_TERMINAL_COLOURS must be truecolor, truecolour, 24bit, 256 or auto, not " + QuotedAlways(forced)};
    }
    const std::string colorTerm = environment.Get("COLORTERM").value_or("");
    const std::string term = environment.Get("TERM").value_or("");
    const bool inTmux = !environment.Get("TMUX").value_or("").empty() || term.rfind("tmux", 0) == 0;
    if (colorTerm == "truecolor" || colorTerm == "24bit" || terminfoHasRgb || inTmux || EndsWith(term, "-direct")) {
        return {ColourMode::kTrueColour, {}};
    }
    return {ColourMode::kPalette256, {}};
}

}  // namespace noctivor::backends::terminal::cells
