#include "app/settings/command_line.h"

#include <gtest/gtest.h>

namespace noctivor::app::settings {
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
        LineCase{
            "a directory that looks like an option", {"-C", "--quiet"}, Request::kRun, "--quiet", kNone, false, ""},
        LineCase{"the last -C wins", {"-C", "/a", "--drive-c=/b"}, Request::kRun, "/b", kNone, false, ""},
        LineCase{"--display KIND", {"--display", "headless"}, Request::kRun, kNone, "headless", false, ""},
        LineCase{"--display=KIND", {"--display=terminal"}, Request::kRun, kNone, "terminal", false, ""},
        LineCase{"--display=window", {"--display=window"}, Request::kRun, kNone, "window", false, ""},
        LineCase{"--display=auto", {"--display=auto"}, Request::kRun, kNone, "auto", false, ""},
        LineCase{"the last --display wins",
                 {"--display=window", "--display=headless"},
                 Request::kRun,
                 kNone,
                 "headless",
                 false,
                 ""},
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
        LineCase{"help wins over version, in either order",
                 {"--version", "--help"},
                 Request::kHelp,
                 kNone,
                 kNone,
                 false,
                 ""},
        LineCase{"and the other order", {"-h", "-V"}, Request::kHelp, kNone, kNone, false, ""}));

INSTANTIATE_TEST_SUITE_P(
    Mistakes, CommandLineTest,
    ::testing::Values(
        LineCase{"an unknown long option",
                 {"--colour"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "unknown option '--colour'"},
        LineCase{"an unknown long option with a value",
                 {"--colour=red"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "unknown option '--colour'"},
        LineCase{"an unknown short option", {"-x"}, Request::kRefused, kNone, kNone, false, "unknown option '-x'"},
        LineCase{"an unknown short option in a cluster",
                 {"-qx"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "unknown option '-x'"},
        LineCase{
            "after a long option", {"--quiet", "-xq"}, Request::kRefused, kNone, kNone, false, "unknown option '-x'"},
        LineCase{"-C without its directory",
                 {"-C"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "option '-C' needs an argument"},
        LineCase{"--drive-c without its directory",
                 {"--drive-c"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "option '--drive-c' needs an argument"},
        LineCase{"--display without its kind",
                 {"-q", "--display"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "option '--display' needs an argument"},
        LineCase{"an empty directory name",
                 {"--drive-c="},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "option '--drive-c' needs a directory, not an empty name"},
        LineCase{"an empty directory name after -C",
                 {"-C", ""},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "option '-C' needs a directory, not an empty name"},
        LineCase{"an unknown display",
                 {"--display=vga"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "option '--display' must be auto, window, terminal or headless, not 'vga'"},
        LineCase{"display kinds are spelt in small letters",
                 {"--display", "Window"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "option '--display' must be auto, window, terminal or headless, not 'Window'"},
        LineCase{"an argument to --help",
                 {"--help=all"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "option '--help' takes no argument"},
        LineCase{"an argument to --quiet",
                 {"--quiet=yes"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "option '--quiet' takes no argument"},
        LineCase{
            "an ambiguous shortening", {"--d=/x"}, Request::kRefused, kNone, kNone, false, "option '--d' is ambiguous"},
        LineCase{"a mistake wins over --help",
                 {"--help", "--bogus"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "unknown option '--bogus'"},
        LineCase{"a mistake wins over --version",
                 {"--bogus", "--version"},
                 Request::kRefused,
                 kNone,
                 kNone,
                 false,
                 "unknown option '--bogus'"}));

// The PATH among the options, --create, and the lines they make wrong.
struct PathCase {
    const char* what;
    std::vector<std::string> words;
    std::optional<std::string> path;
    std::optional<std::string> driveC;
    bool create;
    bool quiet;
    std::string problem;  // "" when the line is a run
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.what; }

class PathArgumentTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathArgumentTest, TakesOnePathAnywhereAndRefusesTwoNames) {
    const PathCase& c = GetParam();
    std::vector<std::string> arguments{"noctivor"};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    const CommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.problem, c.problem);
    EXPECT_EQ(line.request, c.problem.empty() ? Request::kRun : Request::kRefused);
    if (c.problem.empty()) {
        EXPECT_EQ(line.path, c.path);
        EXPECT_EQ(line.driveC, c.driveC);
        EXPECT_EQ(line.create, c.create);
        EXPECT_EQ(line.quiet, c.quiet);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathArgumentTest,
    ::testing::Values(
        PathCase{"a folder alone", {"/dos/c"}, "/dos/c", kNone, false, false, ""},
        PathCase{"a password file", {"/dos/c/duskveil.cfg"}, "/dos/c/duskveil.cfg", kNone, false, false, ""},
        PathCase{"before the options", {"c", "-q"}, "c", kNone, false, true, ""},
        PathCase{"between options", {"-q", "c", "--create"}, "c", kNone, true, true, ""},
        PathCase{"after --, even one that looks like an option", {"--", "-q"}, "-q", kNone, false, false, ""},
        PathCase{"options, then -- and the PATH", {"--create", "--", "/x"}, "/x", kNone, true, false, ""},
        PathCase{"--create alone", {"--create"}, kNone, kNone, true, false, ""},
        PathCase{"--create with -C", {"--create", "-C", "/x"}, kNone, "/x", true, false, ""},
        PathCase{"--create shortened", {"--cr"}, kNone, kNone, true, false, ""},
        PathCase{"a PATH and -C",
                 {"/a", "-C", "/b"},
                 kNone,
                 kNone,
                 false,
                 false,
                 "PATH '/a' and -C '/b' both name drive C:; give one of them"},
        PathCase{"-C and a PATH",
                 {"--drive-c=/b", "/a"},
                 kNone,
                 kNone,
                 false,
                 false,
                 "PATH '/a' and -C '/b' both name drive C:; give one of them"},
        PathCase{"a second PATH",
                 {"/a", "-q", "/b"},
                 kNone,
                 kNone,
                 false,
                 false,
                 "a second PATH '/b' after '/a'; noctivor takes one folder or password file"},
        PathCase{"a second PATH after --",
                 {"/a", "--", "/b"},
                 kNone,
                 kNone,
                 false,
                 false,
                 "a second PATH '/b' after '/a'; noctivor takes one folder or password file"},
        PathCase{"an empty PATH", {""}, kNone, kNone, false, false, "an empty PATH names no folder or file"},
        PathCase{"an argument to --create",
                 {"--create=yes"},
                 kNone,
                 kNone,
                 false,
                 false,
                 "option '--create' takes no argument"},
        PathCase{
            "a mistake after the PATH", {"/a", "--bogus"}, kNone, kNone, false, false, "unknown option '--bogus'"}));

TEST(CommandLineTest, ParsingTwiceGivesTheSameAnswer) {
    // getopt keeps its place in globals; each parse must start afresh.
    const std::vector<std::string> words{"noctivor", "-qx"};
    EXPECT_EQ(ParseCommandLine(words).problem, "unknown option '-x'");
    EXPECT_EQ(ParseCommandLine(words).problem, "unknown option '-x'");
    EXPECT_EQ(ParseCommandLine({"noctivor", "-C", "/y"}).driveC, "/y");
    EXPECT_EQ(ParseCommandLine({}).request, Request::kRun) << "no words at all";
    EXPECT_EQ(ParseCommandLine({"noctivor", "/a", "/b"}).problem.empty(), false);
    EXPECT_EQ(ParseCommandLine({"noctivor", "/a"}).path, "/a") << "a PATH after a parse that stopped at one";
}

TEST(CommandLineTest, ARefusedLineKeepsTheOptionsReadBeforeTheMistake) {
    // The launcher's --display=window comes first: a mistake after it still
    // knows the window was asked for, and --quiet before it still counts.
    const CommandLine after = ParseCommandLine({"noctivor", "--display=window", "-q", "--bogus", "--display=terminal"});
    EXPECT_EQ(after.request, Request::kRefused);
    EXPECT_EQ(after.display, "window");
    EXPECT_TRUE(after.quiet);
    const CommandLine before = ParseCommandLine({"noctivor", "--bogus", "--display=window", "-q"});
    EXPECT_EQ(before.request, Request::kRefused);
    EXPECT_EQ(before.display, std::nullopt);
    EXPECT_FALSE(before.quiet);
}

}  // namespace
}  // namespace noctivor::app::settings
