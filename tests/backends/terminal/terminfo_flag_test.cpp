// The RGB flag read from compiled terminfo entries made here with tic, in both
// number formats, with extended strings and numbers around the flag.
#include "backends/terminal/terminfo_flag.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_support.h"

namespace noctivor::backends::terminal {
namespace {

using noctivor::testing::TempDir;
using noctivor::testing::WriteFileBytes;

class TerminfoFlagTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v tic >/dev/null 2>&1") != 0) GTEST_SKIP() << "tic is not installed";
    }
    // Compiles `source` into the temporary directory; the entry's name is its first word.
    void Compile(const std::string& source) {
        WriteFileBytes(dir_.File("entry.src"), source);
        const std::string command =
            "tic -x -o '" + dir_.path().string() + "' '" + dir_.File("entry.src") + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << source;
    }
    app::Environment WithOwnTerminfo() const {
        app::Environment environment;
        environment.variables = {{"TERMINFO", dir_.path().string()}};
        return environment;
    }
    TempDir dir_;
};

TEST_F(TerminfoFlagTest, FindsTheFlagAmongOtherExtendedCapabilities) {
    Compile("noctest-rgb|test,\n\tam, colors#256, cup=\\E[%i%p1%d;%p2%dH,\n"
            "\tAX, RGB, XT, Ss=\\E[%p1%d q, Se=\\E[2 q, U8#1,\n");
    EXPECT_TRUE(TerminfoHasFlag(WithOwnTerminfo(), "noctest-rgb", "RGB"));
    EXPECT_TRUE(TerminfoHasFlag(WithOwnTerminfo(), "noctest-rgb", "XT"));
    EXPECT_FALSE(TerminfoHasFlag(WithOwnTerminfo(), "noctest-rgb", "Tc"));
    EXPECT_FALSE(TerminfoHasFlag(WithOwnTerminfo(), "noctest-rgb", "Ss")) << "a string, not a flag";
}

TEST_F(TerminfoFlagTest, ReadsTheWideNumberFormat) {
    // A number above 32767 makes tic write 32-bit numbers.
    Compile("noctest-wide|test,\n\tam, colors#0x1000000, pairs#0x10000, cup=\\E[%i%p1%d;%p2%dH,\n\tRGB, Se=\\E[2 q,\n");
    EXPECT_TRUE(TerminfoHasFlag(WithOwnTerminfo(), "noctest-wide", "RGB"));
}

TEST_F(TerminfoFlagTest, AnEntryWithoutExtensionsHasNoFlag) {
    Compile("noctest-plain|test,\n\tam, colors#8, cup=\\E[%i%p1%d;%p2%dH,\n");
    EXPECT_FALSE(TerminfoHasFlag(WithOwnTerminfo(), "noctest-plain", "RGB"));
    EXPECT_FALSE(TerminfoHasFlag(WithOwnTerminfo(), "noctest-missing", "RGB"));
}

TEST_F(TerminfoFlagTest, ACutEntryIsNoFlag) {
    Compile("noctest-cut|test,\n\tam, RGB, Se=\\E[2 q,\n");
    const std::string whole = noctivor::testing::ReadFileBytes(dir_.File("n/noctest-cut"));
    ASSERT_TRUE(CompiledEntryHasExtendedFlag(whole, "RGB"));
    for (std::size_t length = 0; length < whole.size(); ++length) {
        EXPECT_FALSE(CompiledEntryHasExtendedFlag(whole.substr(0, length), "RGB")) << length;
    }
}

TEST(TerminfoDirectoriesTest, SearchesInTheOrderOfTheTerminfoLibrary) {
    app::Environment environment;
    environment.variables = {{"TERMINFO", "/own"}, {"HOME", "/home/u"}, {"TERMINFO_DIRS", "/a::/b"}};
    EXPECT_EQ(TerminfoDirectories(environment),
              (std::vector<std::string>{"/own", "/home/u/.terminfo", "/a", "/etc/terminfo", "/lib/terminfo",
                                        "/usr/share/terminfo", "/b"}));
    environment.variables = {};
    EXPECT_EQ(TerminfoDirectories(environment),
              (std::vector<std::string>{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}));
}

}  // namespace
}  // namespace noctivor::backends::terminal
