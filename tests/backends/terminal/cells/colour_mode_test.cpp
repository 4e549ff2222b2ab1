#include "backends/terminal/cells/colour_mode.h"

#include <gtest/gtest.h>

namespace noctivor::backends::terminal::cells {
namespace {

struct ModeCase {
    const char* name;
    std::map<std::string, std::string> variables;
    bool terminfoHasRgb;
    ColourMode expected;
};
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ColourModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ColourModeTest, ChoosesFromTheEnvironment) {
    const ModeCase& c = GetParam();
    app::settings::Environment environment;
    environment.variables = c.variables;
    // As the app reads them for the backend.
    app::settings::TerminalSettings settings = app::settings::TerminalSettingsFrom(environment);
    std::string refusal;
    const auto forced = app::settings::ReadTerminalColours(environment.Get("NOCTIVOR_TERMINAL_COLOURS"), refusal);
    ASSERT_TRUE(forced) << refusal;
    settings.colours = *forced;
    EXPECT_EQ(ChooseColourMode(settings, c.terminfoHasRgb), c.expected);
}

constexpr auto kTrue = ColourMode::kTrueColour;
constexpr auto k256 = ColourMode::kPalette256;

INSTANTIATE_TEST_SUITE_P(
    Environments, ColourModeTest,
    ::testing::Values(
        ModeCase{"PlainXterm", {{"TERM", "xterm-256color"}}, false, k256},
        ModeCase{"ColortermTruecolor", {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, false, kTrue},
        ModeCase{"Colorterm24bit", {{"TERM", "xterm"}, {"COLORTERM", "24bit"}}, false, kTrue},
        ModeCase{"ColortermOther", {{"TERM", "xterm"}, {"COLORTERM", "yes"}}, false, k256},
        ModeCase{"TerminfoRgb", {{"TERM", "foot"}}, true, kTrue},
        ModeCase{"InsideTmux", {{"TERM", "screen-256color"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, false, kTrue},
        ModeCase{"TmuxTerm", {{"TERM", "tmux-256color"}}, false, kTrue},
        ModeCase{"DirectTerm", {{"TERM", "xterm-direct"}}, false, kTrue},
        ModeCase{"Forced256", {{"COLORTERM", "truecolor"}, {"NOCTIVOR_TERMINAL_COLOURS", "256"}}, true, k256},
        ModeCase{"ForcedTruecolor", {{"TERM", "linux"}, {"NOCTIVOR_TERMINAL_COLOURS", "truecolor"}}, false, kTrue},
        ModeCase{"ForcedTruecolour", {{"NOCTIVOR_TERMINAL_COLOURS", "truecolour"}}, false, kTrue},
        ModeCase{"Auto", {{"NOCTIVOR_TERMINAL_COLOURS", "auto"}, {"COLORTERM", "truecolor"}}, false, kTrue}),
    [](const ::testing::TestParamInfo<ModeCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace noctivor::backends::terminal::cells
