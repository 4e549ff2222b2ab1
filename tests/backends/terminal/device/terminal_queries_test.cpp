#include "backends/terminal/device/terminal_queries.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "backends/terminal/pixels/graphics_mode.h"

namespace noctivor::backends::terminal::device {
namespace {

// Answers as xterm in VT340 mode and kitty give them.
constexpr const char* kXtermAttributes = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr const char* kPlainAttributes = "\x1b[?62;22c";
constexpr const char* kRegisters256 = "\x1b[?1;0;256S";
constexpr const char* kRegisters16 = "\x1b[?1;0;16S";
constexpr const char* kKittyOk = "\x1b_Gi=31;OK\x1b\\";
constexpr const char* kKittyRefused = "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\";
constexpr const char* kPixels = "\x1b[4;780;1000t";

struct StreamCase {
    const char* name;
    std::vector<std::string> reads;  // the input, read by read
    bool released;                   // the wait ran out: whatever is held is keys
    pixels::GraphicsMode chosen;
    std::string keys;
    bool answered;
};
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class AnswerStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(AnswerStreamTest, ChoosesFromTheAnswersAndKeepsTheKeysInOrder) {
    const StreamCase& c = GetParam();
    AnswerReader reader;
    std::string keys;
    for (const std::string& read : c.reads) reader.Feed(read, keys);
    if (c.released) reader.Release(keys);
    EXPECT_FALSE(reader.HoldsPartial() && c.released);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(reader.abilities().answeredDeviceAttributes, c.answered);
    EXPECT_EQ(pixels::ChooseGraphicsMode({}, false, reader.abilities()), c.chosen);
}

std::string Join(std::initializer_list<const char*> parts) {
    std::string joined;
    for (const char* part : parts) joined += part;
    return joined;
}

// Every answer split into reads of one byte.
std::vector<std::string> Bytewise(const std::string& text) {
    std::vector<std::string> reads;
    for (char c : text) reads.emplace_back(1, c);
    return reads;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, AnswerStreamTest,
    ::testing::Values(
        StreamCase{"NoAnswer", {}, true, pixels::GraphicsMode::kCells, "", false},
        StreamCase{"OnlyTheAttributes", {kPlainAttributes}, false, pixels::GraphicsMode::kCells, "", true},
        StreamCase{"SixelWith256Registers",
                   {Join({kRegisters256, kPixels, kXtermAttributes})},
                   false,
                   pixels::GraphicsMode::kSixel,
                   "",
                   true},
        StreamCase{"SixelWithoutEnoughRegisters",
                   {Join({kRegisters16, kXtermAttributes})},
                   false,
                   pixels::GraphicsMode::kCells,
                   "",
                   true},
        StreamCase{"SixelRegistersNotSaid", {kXtermAttributes}, false, pixels::GraphicsMode::kSixel, "", true},
        StreamCase{
            "KittyOnly", {Join({kKittyOk, kPixels, kPlainAttributes})}, false, pixels::GraphicsMode::kKitty, "", true},
        StreamCase{
            "KittyRefused", {Join({kKittyRefused, kPlainAttributes})}, false, pixels::GraphicsMode::kCells, "", true},
        StreamCase{"BothKittyFirst",
                   {Join({kKittyOk, kRegisters256, kXtermAttributes})},
                   false,
                   pixels::GraphicsMode::kKitty,
                   "",
                   true},
        StreamCase{"SplitAcrossReads", Bytewise(Join({kKittyOk, kRegisters256, kPixels, kXtermAttributes})), false,
                   pixels::GraphicsMode::kKitty, "", true},
        StreamCase{"SplitInTheMiddle", {"\x1b[?63;4", ";22c"}, false, pixels::GraphicsMode::kSixel, "", true},
        StreamCase{"KeysMixedIn",
                   {"du", Join({kRegisters256, "s"}), Join({kXtermAttributes, "\x1b[A", "k"})},
                   false,
                   pixels::GraphicsMode::kSixel,
                   "dus\x1b[Ak",
                   true},
        StreamCase{"KeysInsideAnAnswersGap",
                   {"\x1b[?1;0;256S", "a\x1b", "[?62;4c", "b"},
                   false,
                   pixels::GraphicsMode::kSixel,
                   "ab",
                   true},
        // Past the wait: the answers still come out of the input, not as keys.
        StreamCase{
            "LateAnswers", {"x", kXtermAttributes, kKittyOk, "y"}, false, pixels::GraphicsMode::kKitty, "xy", true},
        // Keys that begin like an answer and turn out not to be one.
        StreamCase{"KeysLikeAnAnswersStart",
                   {"\x1b[4~\x1b[1;5A\x1b_x\x1b", "[?9"},
                   true,
                   pixels::GraphicsMode::kCells,
                   "\x1b[4~\x1b[1;5A\x1b_x\x1b[?9",
                   false},
        StreamCase{"ALoneEscapeHeldThenReleased", {"\x1b"}, true, pixels::GraphicsMode::kCells, "\x1b", false}));

TEST(AnswerReaderTest, ReadsThePixelSizeAndTheRegisters) {
    AnswerReader reader;
    std::string keys;
    reader.Feed(Join({kKittyOk, kRegisters256, kPixels, kXtermAttributes}), keys);
    TerminalAbilities expected;
    expected.answeredDeviceAttributes = true;
    expected.sixel = true;
    expected.colourRegisters = 256;
    expected.kittyGraphics = true;
    expected.pixelWidth = 1000;
    expected.pixelHeight = 780;
    EXPECT_EQ(reader.abilities(), expected);
    EXPECT_EQ(keys, "");
}

TEST(AnswerReaderTest, AnAnswerThatNeverEndsBecomesKeys) {
    AnswerReader reader;
    std::string keys;
    reader.Feed("\x1b[?" + std::string(200, '1'), keys);
    EXPECT_FALSE(reader.HoldsPartial());
    EXPECT_EQ(keys.size(), 203u);
}

TEST(AbilityQueriesTest, TheDeviceAttributesAreAskedLast) {
    const std::string queries(AbilityQueries());
    EXPECT_EQ(queries.substr(queries.size() - 3), "\x1b[c");
    for (const char* query : {"\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", "\x1b[?1;1;0S", "\x1b[14t"}) {
        EXPECT_NE(queries.find(query), std::string::npos) << query;
    }
}

TEST(GraphicsSettingTest, TheAppsValueForcesAMode) {
    EXPECT_EQ(pixels::GraphicsSettingFor(app::settings::TerminalGraphics::kAuto).forced, std::nullopt);
    EXPECT_EQ(pixels::GraphicsSettingFor(app::settings::TerminalGraphics::kKitty).forced, pixels::GraphicsMode::kKitty);
    EXPECT_EQ(pixels::GraphicsSettingFor(app::settings::TerminalGraphics::kSixel).forced, pixels::GraphicsMode::kSixel);
    EXPECT_EQ(pixels::GraphicsSettingFor(app::settings::TerminalGraphics::kCells).forced, pixels::GraphicsMode::kCells);
}

TEST(GraphicsSettingTest, AMultiplexersPaneGetsTheCellsUnlessForced) {
    TerminalAbilities both;
    both.kittyGraphics = both.sixel = true;
    for (const auto& variables :
         std::vector<std::map<std::string, std::string>>{{{"TMUX", "/tmp/tmux-1/default,1,0"}, {"TERM", "xterm"}},
                                                         {{"STY", "1.pts-0.host"}, {"TERM", "xterm"}},
                                                         {{"TERM", "screen-256color"}},
                                                         {{"TERM", "tmux-256color"}}}) {
        app::settings::Environment environment;
        environment.variables = variables;
        const bool inside = app::settings::MultiplexerOf(environment) != app::settings::Multiplexer::kNone;
        EXPECT_TRUE(inside);
        EXPECT_FALSE(pixels::ShouldAskTerminal({}, inside, false));
        EXPECT_EQ(pixels::ChooseGraphicsMode({}, inside, both), pixels::GraphicsMode::kCells);
        EXPECT_EQ(pixels::ChooseGraphicsMode({pixels::GraphicsMode::kSixel}, inside, {}), pixels::GraphicsMode::kSixel);
    }
    EXPECT_TRUE(pixels::ShouldAskTerminal({}, false, false));
    EXPECT_FALSE(pixels::ShouldAskTerminal({pixels::GraphicsMode::kCells}, false, false));
}

TEST(GraphicsSettingTest, AForcedPixelModeAsksOnlyForTheSizeInPixels) {
    const struct {
        std::optional<pixels::GraphicsMode> forced;
        bool pixelSizeKnown;
        bool asks;
    } cases[] = {
        {std::nullopt, true, true},  // the protocols are still to be found out
        {std::nullopt, false, true},
        {pixels::GraphicsMode::kSixel, false, true},  // the size must come from the terminal
        {pixels::GraphicsMode::kKitty, false, true},
        {pixels::GraphicsMode::kSixel, true, false},  // the driver said it: nothing to ask
        {pixels::GraphicsMode::kKitty, true, false},
        {pixels::GraphicsMode::kCells, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pixels::ShouldAskTerminal({c.forced}, false, c.pixelSizeKnown), c.asks)
            << (c.forced ? static_cast<int>(*c.forced) : -1) << " " << c.pixelSizeKnown;
    }
}

}  // namespace
}  // namespace noctivor::backends::terminal::device
