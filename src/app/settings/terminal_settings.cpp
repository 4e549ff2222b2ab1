#include "app/settings/terminal_settings.h"

#include "shared/quoted_text.h"

namespace noctivor::app::settings {
namespace {

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

bool IsSet(const Environment& environment, const char* name) { return !environment.Get(name).value_or("").empty(); }

}  // namespace

std::optional<TerminalColours> ReadTerminalColours(const std::optional<std::string>& value, std::string& refusal) {
    const std::string text = value.value_or("");
    if (text.empty() || text == "auto") return TerminalColours::kAuto;
    if (text == "truecolor" || text == "truecolour" || text == "24bit") return TerminalColours::kTrueColour;
    if (text == "256") return TerminalColours::kPalette256;
    refusal = "NOCTIVOR_TERMINAL_COLOURS must be truecolor, truecolour, 24bit, 256 or auto, not " + QuotedAlways(text);
    return std::nullopt;
}

std::optional<TerminalGraphics> ReadTerminalGraphics(const std::optional<std::string>& value, std::string& refusal) {
    const std::string text = value.value_or("");
    if (text.empty() || text == "auto") return TerminalGraphics::kAuto;
    if (text == "kitty") return TerminalGraphics::kKitty;
    if (text == "sixel") return TerminalGraphics::kSixel;
    if (text == "cells") return TerminalGraphics::kCells;
    refusal = "NOCTIVOR_TERMINAL_GRAPHICS must be auto, kitty, sixel or cells, not " + QuotedAlways(text);
    return std::nullopt;
}

Multiplexer MultiplexerOf(const Environment& environment) {
    const std::string term = environment.Get("TERM").value_or("");
    if (IsSet(environment, "TMUX") || StartsWith(term, "tmux")) return Multiplexer::kTmux;
    if (IsSet(environment, "STY") || StartsWith(term, "screen")) return Multiplexer::kScreen;
    return Multiplexer::kNone;
}

TerminalSettings TerminalSettingsFrom(const Environment& environment) {
    TerminalSettings settings;
    settings.term = environment.Get("TERM").value_or("");
    const std::string colorTerm = environment.Get("COLORTERM").value_or("");
    settings.colourTermSaysTrueColour = colorTerm == "truecolor" || colorTerm == "24bit";
    settings.multiplexer = MultiplexerOf(environment);
    settings.standardStreamsAreTerminal = environment.stdinIsTerminal && environment.stdoutIsTerminal;
    return settings;
}

}  // namespace noctivor::app::settings
