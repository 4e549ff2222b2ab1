// The terminal's settings as the app reads them for the backend: the forced
// colours and graphics with their refusals, and which multiplexer's pane the
// run is in, decided by one rule for both.
#include "app/settings/terminal_settings.h"

#include <gtest/gtest.h>

namespace noctivor::app::settings {
namespace {

TEST(TerminalSettingsTest, ForcedColoursAndGraphicsOrARefusal) {
    const struct {
        std::optional<std::string> value;
        std::optional<TerminalColours> colours;
    } colourCases[] = {
        {std::nullopt, TerminalColours::kAuto},
        {"", TerminalColours::kAuto},
        {"auto", TerminalColours::kAuto},
        {"truecolor", TerminalColours::kTrueColour},
        {"truecolour", TerminalColours::kTrueColour},
        {"24bit", TerminalColours::kTrueColour},
        {"256", TerminalColours::kPalette256},
        {"16", std::nullopt},
        {"Truecolor", std::nullopt},
    };
    for (const auto& c : colourCases) {
        std::string refusal;
        EXPECT_EQ(ReadTerminalColours(c.value, refusal), c.colours) << c.value.value_or("unset");
        EXPECT_EQ(refusal.empty(), c.colours.has_value()) << c.value.value_or("unset");
    }
    const struct {
        std::optional<std::string> value;
        std::optional<TerminalGraphics> graphics;
    } graphicsCases[] = {
        {std::nullopt, TerminalGraphics::kAuto},
        {"", TerminalGraphics::kAuto},
        {"auto", TerminalGraphics::kAuto},
        {"kitty", TerminalGraphics::kKitty},
        {"sixel", TerminalGraphics::kSixel},
        {"cells", TerminalGraphics::kCells},
        {"Sixel", std::nullopt},
        {"pixels", std::nullopt},
    };
    for (const auto& c : graphicsCases) {
        std::string refusal;
        EXPECT_EQ(ReadTerminalGraphics(c.value, refusal), c.graphics) << c.value.value_or("unset");
        EXPECT_EQ(refusal.empty(), c.graphics.has_value()) << c.value.value_or("unset");
    }
    // The value as typed is quoted, escape sequences and all.
    std::string refusal;
    ReadTerminalGraphics("\x1b[2J\nx", refusal);
    EXPECT_EQ(refusal, "NOCTIVOR_TERMINAL_GRAPHICS must be auto, kitty, sixel or cells, not $'\\033''[2J'$'\\n''x'");
}

TEST(TerminalSettingsTest, OneRuleTellsTheMultiplexer) {
    const struct {
        std::map<std::string, std::string> variables;
        Multiplexer multiplexer;
    } cases[] = {
        {{{"TERM", "xterm-kitty"}}, Multiplexer::kNone},
        {{}, Multiplexer::kNone},
        {{{"TMUX", "/tmp/tmux-1/default,1,0"}, {"TERM", "xterm"}}, Multiplexer::kTmux},
        {{{"TERM", "tmux-256color"}}, Multiplexer::kTmux},
        // tmux's panes may call themselves screen: TMUX tells them apart.
        {{{"TMUX", "/tmp/tmux-1/default,1,0"}, {"TERM", "screen-256color"}}, Multiplexer::kTmux},
        {{{"STY", "1.pts-0.host"}, {"TERM", "xterm"}}, Multiplexer::kScreen},
        {{{"TERM", "screen-256color"}}, Multiplexer::kScreen},
        {{{"TMUX", ""}, {"STY", ""}, {"TERM", "xterm"}}, Multiplexer::kNone},
    };
    for (const auto& c : cases) {
        Environment environment;
        environment.variables = c.variables;
        EXPECT_EQ(MultiplexerOf(environment), c.multiplexer) << ::testing::PrintToString(c.variables);
    }
}

}  // namespace
}  // namespace noctivor::app::settings
