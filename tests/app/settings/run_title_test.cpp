// The run's title: the drive C: folder as the user knows it, the host key,
// and nothing a terminal or SDL could take for anything but text.
#include "app/settings/run_title.h"

#include <gtest/gtest.h>

namespace noctivor::app::settings {
namespace {

struct TitleCase {
    const char* name;
    std::string driveC, home, expected;
};
void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.name; }

class RunTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(RunTitleTest, NamesTheFolderAndTheHostKey) {
    const TitleCase& c = GetParam();
    EXPECT_EQ(RunTitle({c.driveC, {}}, c.home), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, RunTitleTest,
    ::testing::Values(
        TitleCase{"UnderHome", "/home/ada/dos/c", "/home/ada", "noctivor \u2014 C: is ~/dos/c \u2014 Ctrl+F9 quits"},
        TitleCase{"HomeItself", "/home/ada", "/home/ada", "noctivor \u2014 C: is ~ \u2014 Ctrl+F9 quits"},
        TitleCase{"AFolderThatOnlyBeginsLikeHome", "/home/adams/c", "/home/ada",
                  "noctivor \u2014 C: is /home/adams/c \u2014 Ctrl+F9 quits"},
        TitleCase{"NoHome", "/srv/dos/c", "", "noctivor \u2014 C: is /srv/dos/c \u2014 Ctrl+F9 quits"},
        TitleCase{"RootAsHomeIsNoTilde", "/dos", "/", "noctivor \u2014 C: is /dos \u2014 Ctrl+F9 quits"},
        TitleCase{"RelativeAsGiven", "dos/c", "/home/ada", "noctivor \u2014 C: is dos/c \u2014 Ctrl+F9 quits"},
        // An escape and a bell in a folder's name must not end the title sequence.
        TitleCase{"ControlBytes", "/tmp/a\x1b]2;x\x07", "", "noctivor \u2014 C: is /tmp/a?]2;x? \u2014 Ctrl+F9 quits"}),
    [](const ::testing::TestParamInfo<TitleCase>& param) { return std::string(param.param.name); });

TEST(PrintableTitleTextTest, KeepsUtf8AndReplacesWhatIsNotText) {
    EXPECT_EQ(PrintableTitleText("caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x92\xBE"),
              "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x92\xBE");
    EXPECT_EQ(PrintableTitleText("\x7f"), "?");
    EXPECT_EQ(PrintableTitleText("\xC2\x9B"
                                 "2J"),
              "?2J");                                      // C1 CSI, as UTF-8
    EXPECT_EQ(PrintableTitleText("\xE9t\xE9"), "?t?");     // Latin-1 bytes
    EXPECT_EQ(PrintableTitleText("\xC0\xAF"), "??");       // an overlong '/'
    EXPECT_EQ(PrintableTitleText("\xED\xA0\x80"), "???");  // a surrogate
    EXPECT_EQ(PrintableTitleText("ab\xE2\x80"), "ab??");   // cut short
    EXPECT_EQ(PrintableTitleText(std::string("a\0b", 3)), "a?b");
}

TEST(RunTitleTest, SaysWhereTheFileChooserGaveTheFolder) {
    DriveSettings drive{"/home/ada/dos/c", {}};
    drive.driveOrigin = DriveOrigin::kRemembered;
    EXPECT_EQ(RunTitle(drive, "/home/ada"), "noctivor \u2014 C: is ~/dos/c (remembered) \u2014 Ctrl+F9 quits");
    drive.driveOrigin = DriveOrigin::kChosen;
    EXPECT_EQ(RunTitle(drive, "/home/ada"), "noctivor \u2014 C: is ~/dos/c (chosen) \u2014 Ctrl+F9 quits");
}

}  // namespace
}  // namespace noctivor::app::settings
