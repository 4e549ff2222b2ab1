// The note in the message box: the same bytes as on standard error, some
// spaces turned into line breaks so that SDL's X11 box fits on a screen.
#include "backends/window/desktop/message_box.h"

#include <gtest/gtest.h>

#include <sstream>

namespace noctivor::backends::window::desktop {
namespace {

struct WrapCase {
    const char* what;
    std::string text;
    std::size_t width;
    std::string expected;
};
void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.what; }

class MessageBoxWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(MessageBoxWrapTest, BreaksAtTheLastSpaceThatFits) {
    const WrapCase& c = GetParam();
    EXPECT_EQ(WrappedForMessageBox(c.text, c.width), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxWrapTest,
    ::testing::Values(WrapCase{"short: as it is", "noctivor: five wrong keys", 72, "noctivor: five wrong keys"},
                      WrapCase{"exactly the width", "abc def", 7, "abc def"},
                      WrapCase{"one over", "abc defg", 7, "abc\ndefg"},
                      WrapCase{"several lines", "aa bb cc dd ee", 5, "aa bb\ncc dd\nee"},
                      WrapCase{"a word longer than a line keeps its own", "a verylongword b", 5, "a\nverylongword\nb"},
                      WrapCase{"line ends already there start afresh", "abcd\nefgh ij", 7, "abcd\nefgh ij"},
                      WrapCase{"two spaces: the last one breaks", "abc  defg", 5, "abc \ndefg"},
                      WrapCase{"nothing", "", 72, ""}));

TEST(MessageBoxWrapTest, ANoteKeepsEveryByteAndFitsTheWidth) {
    const std::string note =
        "noctivor: '/home/ann/dos/c/DUSKVEIL.CFG': No such file or directory; noctivor looked in "
        "'/home/ann/dos/c': use -C DIR if drive C: is another folder, or --create to make a first password file";
    const std::string wrapped = WrappedForMessageBox(note);
    std::string joined = wrapped;
    for (char& c : joined) c = c == '\n' ? ' ' : c;
    EXPECT_EQ(joined, note);
    std::istringstream lines(wrapped);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 72u) << line;
    EXPECT_GE(count, 3);
}

}  // namespace
}  // namespace noctivor::backends::window::desktop
