#include "app/command_line.h"

#include <gtest/gtest.h>

namespace noctivor::app {
namespace {

using Request = CommandLine::Request;

struct LineCase {
    const char* what;
    std::vector<std::string> words;  // after the program's name
    Request request;
    std::optional<std::string> driveC;
    std::optional<std::string> display;
    bool quiet;
    std::string problem;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.what; }

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ReadsEveryFormAndRefusesEveryMistake) {
    const LineCase& c = GetParam();
    std::vector<std::string> arguments{"noctivor"};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    const CommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.request, c.request);
    EXPECT_EQ(line.problem, c.problem);
    if (c.request != Request::kRefused) {
        EXPECT_EQ(line.driveC, c.driveC);
        EXPECT_EQ(line.display, c.display);
        EXPECT_EQ(line.quiet, c.quiet);
    }
}

const auto kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLineTest,
    ::testing::Values(
        LineCase{"nothing: a run", {}, Request::kRun, kNone, kNone, false, ""},
        LineCase{"-C DIR", {"-C", "/dos/c"}, Request::kRun, "/dos/c", kNone, false, ""},
        LineCase{"-CDIR", {"-C/dos/c"}, Request::kRun, "/dos/c", kNone, false, ""},
        LineCase{"--drive-c DIR", {"--drive-c", "/dos/c"}, Request::kRun, "/dos/c", kNone, false, ""},
        LineCase{"--drive-c=DIR", {"--drive-c=/dos/c"}, Request::kRun, "/dos/c", kNone, false, ""},
        LineCase{"a directory that looks like an option", {"-C", "--quiet"}, Request::kRun, "--quiet", kNone, false, ""},
        LineCase{"the last -C wins", {"-C", "/a", "--drive-c=/b"}, Request::kRun, "/b", kNone, false, ""},
        LineCase{"--display KIND", {"--display", "headless"}, Request::kRun, kNone, "headless", false, ""},
        LineCase{"--display=KIND", {"--display=terminal"}, Request::kRun, kNone, "terminal", false, ""},
        LineCase{"--display=window", {"--display=window"}, Request::kRun, kNone, "window", false, ""},
        LineCase{"--display=auto", {"--display=auto"}, Request::kRun, kNone, "auto", false, ""},
        LineCase{"the last --display wins", {"--display=window", "--display=headless"}, Request::kRun, kNone,
                 "headless", false, ""},
        LineCase{"-q", {"-q"}, Request::kRun, kNone, kNone, true, ""},
        LineCase{"--quiet", {"--quiet"}, Request::kRun, kNone, kNone, true, ""},
        LineCase{"a long option shortened", {"--qui", "--drive=/x"}, Request::kRun, "/x", kNone, true, ""},
        LineCase{"short options clustered", {"-qC/x"}, Request::kRun, "/x", kNone, true, ""},
        LineCase{"everything", {"-q", "-C", "/x", "--display=headless"}, Request::kRun, "/x", "headless", true, ""},
        LineCase{"-- ends the options", {"-q", "--"}, Request::kRun, kNone, kNone, true, ""},
        LineCase{"-h", {"-h"}, Request::kHelp, kNone, kNone, false, ""},
        LineCase{"--help", {"--help"}, Request::kHelp, kNone, kNone, false, ""},
        LineCase{"-V", {"-V"}, Request::kVersion, kNone, kNone, false, ""},
        LineCase{"--version", {"--version"}, Request::kVersion, kNone, kNone, false, ""},
        LineCase{"help wins over a run's options", {"-C", "/x", "--help"}, Request::kHelp, "/x", kNone, false, ""},
        LineCase{"help wins over version, in either order", {"--version", "--help"}, Request::kHelp, kNone, kNone,
                 false, ""},
        LineCase{"and the other order", {"-h", "-V"}, Request::kHelp, kNone, kNone, false, ""}));

INSTANTIATE_TEST_SUITE_P(
    Mistakes, CommandLineTest,
    ::testing::Values(
        LineCase{"an unknown long option", {"--colour"}, Request::kRefused, kNone, kNone, false,
                 "unknown option '--colour'"},
        LineCase{"an unknown long option with a value", {"--colour=red"}, Request::kRefused, kNone, kNone, false,
                 "unknown option '--colour'"},
        LineCase{"an unknown short option", {"-x"}, Request::kRefused, kNone, kNone, false, "unknown option '-x'"},
        LineCase{"an unknown short option in a cluster", {"-qx"}, Request::kRefused, kNone, kNone, false,
                 "unknown option '-x'"},
        LineCase{"after a long option", {"--quiet", "-xq"}, Request::kRefused, kNone, kNone, false,
                 "unknown option '-x'"},
        LineCase{"-C without its directory", {"-C"}, Request::kRefused, kNone, kNone, false,
                 "option '-C' needs an argument"},
        LineCase{"--drive-c without its directory", {"--drive-c"}, Request::kRefused, kNone, kNone, false,
                 "option '--drive-c' needs an argument"},
        LineCase{"--display without its kind", {"-q", "--display"}, Request::kRefused, kNone, kNone, false,
                 "option '--display' needs an argument"},
        LineCase{"an empty directory name", {"--drive-c="}, Request::kRefused, kNone, kNone, false,
                 "option '--drive-c' needs a directory, not an empty name"},
        LineCase{"an empty directory name after -C", {"-C", ""}, Request::kRefused, kNone, kNone, false,
                 "option '-C' needs a directory, not an empty name"},
        LineCase{"an unknown display", {"--display=vga"}, Request::kRefused, kNone, kNone, false,
                 "option '--display' must be auto, window, terminal or headless, not 'vga'"},
        LineCase{"display kinds are spelt in small letters", {"--display", "Window"}, Request::kRefused, kNone, kNone,
                 false, "option '--display' must be auto, window, terminal or headless, not 'Window'"},
        LineCase{"an argument to --help", {"--help=all"}, Request::kRefused, kNone, kNone, false,
                 "option '--help' takes no argument"},
        LineCase{"an argument to --quiet", {"--quiet=yes"}, Request::kRefused, kNone, kNone, false,
                 "option '--quiet' takes no argument"},
        LineCase{"an ambiguous shortening", {"--d=/x"}, Request::kRefused, kNone, kNone, false,
                 "option '--d' is ambiguous"},
        LineCase{"a word that is no option", {"/dos/c"}, Request::kRefused, kNone, kNone, false,
                 "unexpected argument '/dos/c'; noctivor takes options only"},
        LineCase{"a word before the options", {"c", "-q"}, Request::kRefused, kNone, kNone, false,
                 "unexpected argument 'c'; noctivor takes options only"},
        LineCase{"a word after --", {"--", "-q"}, Request::kRefused, kNone, kNone, false,
                 "unexpected argument '-q'; noctivor takes options only"},
        LineCase{"a mistake wins over --help", {"--help", "--bogus"}, Request::kRefused, kNone, kNone, false,
                 "unknown option '--bogus'"},
        LineCase{"a mistake wins over --version", {"--bogus", "--version"}, Request::kRefused, kNone, kNone, false,
                 "unknown option '--bogus'"}));

TEST(CommandLineTest, ParsingTwiceGivesTheSameAnswer) {
    // getopt keeps its place in globals; each parse must start afresh.
    const std::vector<std::string> words{"noctivor", "-qx"};
    EXPECT_EQ(ParseCommandLine(words).problem, "unknown option '-x'");
    EXPECT_EQ(ParseCommandLine(words).problem, "unknown option '-x'");
    EXPECT_EQ(ParseCommandLine({"noctivor", "-C", "/y"}).driveC, "/y");
    EXPECT_EQ(ParseCommandLine({}).request, Request::kRun) << "no words at all";
}

}  // namespace
}  // namespace noctivor::app
