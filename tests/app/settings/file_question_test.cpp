#include "app/settings/file_question.h"

#include <gtest/gtest.h>

#include <set>

namespace noctivor::app::settings {
namespace {

TEST(DriveStepTest, AsksOnlyAWindowRunThatNamesNothingAndFindsNoFile) {
    struct Case {
        const char* what;
        DriveLookup lookup;
        DriveStep step;
    } cases[] = {
        {"nothing named, no file anywhere", {false, false, true, true, false, false}, DriveStep::kAsk},
        {"a file in the default folder", {false, false, true, true, false, true}, DriveStep::kAsGiven},
        {"a remembered folder with its file", {false, false, true, true, true, false}, DriveStep::kRemembered},
        {"the remembered folder before the default one",
         {false, false, true, true, true, true},
         DriveStep::kRemembered},
        {"-C, NOCTIVOR_DRIVE_C or PATH", {true, false, true, true, false, false}, DriveStep::kAsGiven},
        {"named wins over a remembered folder", {true, false, true, true, true, false}, DriveStep::kAsGiven},
        {"--create wants no file", {false, true, true, true, false, false}, DriveStep::kAsGiven},
        {"headless or the terminal first", {false, false, false, true, false, false}, DriveStep::kAsGiven},
        {"no remembered folder for scripts", {false, false, false, true, true, false}, DriveStep::kAsGiven},
        {"SDL's dummy driver: no desktop to ask on", {false, false, true, false, false, false}, DriveStep::kAsGiven},
        {"nor a remembered folder", {false, false, true, false, true, false}, DriveStep::kAsGiven},
    };
    for (const Case& c : cases) EXPECT_EQ(DriveStepFor(c.lookup), c.step) << c.what;
}

TEST(ChooserOrderTest, PortalThenZenityThenKdialogKdialogFirstOnKde) {
    const Chooser portal{ChooserKind::kPortal, ""};
    const Chooser zenity{ChooserKind::kZenity, "/usr/bin/zenity"};
    const Chooser kdialog{ChooserKind::kKdialog, "/usr/bin/kdialog"};
    struct Case {
        const char* what;
        ChooserFacts facts;
        std::vector<Chooser> order;
    } cases[] = {
        {"everything", {true, "/usr/bin/zenity", "/usr/bin/kdialog", "GNOME"}, {portal, zenity, kdialog}},
        {"no portal", {false, "/usr/bin/zenity", "/usr/bin/kdialog", ""}, {zenity, kdialog}},
        {"on Plasma", {false, "/usr/bin/zenity", "/usr/bin/kdialog", "KDE"}, {kdialog, zenity}},
        {"on Plasma, named among others",
         {true, "/usr/bin/zenity", "/usr/bin/kdialog", "X-Plasma:KDE"},
         {portal, kdialog, zenity}},
        {"a name that only contains KDE", {false, "/usr/bin/zenity", "/usr/bin/kdialog", "NOTKDE"}, {zenity, kdialog}},
        {"kdialog alone", {false, std::nullopt, "/usr/bin/kdialog", ""}, {kdialog}},
        {"the portal alone", {true, std::nullopt, std::nullopt, ""}, {portal}},
        {"nothing: the message box", {false, std::nullopt, std::nullopt, "KDE"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ChoosersInOrder(c.facts), c.order) << c.what;
}

TEST(FindOnPathTest, SearchesAbsoluteFoldersInOrderOnly) {
    const std::set<std::string> installed = {"/usr/bin/zenity", "/opt/x/zenity", "./zenity", "bin/zenity",
                                             "/usr/local/bin/zenity"};
    const auto isExecutable = [&](const std::string& path) { return installed.count(path) > 0; };
    struct Case {
        const char* path;
        std::optional<std::string> found;
    } cases[] = {
        {"/usr/local/bin:/usr/bin", "/usr/local/bin/zenity"},
        {"/usr/bin:/usr/local/bin", "/usr/bin/zenity"},
        {"/opt/x/:/usr/bin", "/opt/x/zenity"},
        {":/usr/bin", "/usr/bin/zenity"},       // the empty entry (the current folder) is skipped
        {".:bin:/usr/bin", "/usr/bin/zenity"},  // relative entries too
        {".:bin", std::nullopt},
        {"/sbin:/nowhere", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FindOnPath("zenity", c.path, isExecutable), c.found) << c.path;
}

TEST(ChooserCommandTest, IsAFixedVectorWithTheFolderAsOneArgument) {
    const std::string folder = "/home/me/my dos; rm -rf ~";
    EXPECT_EQ(ChooserCommand({ChooserKind::kZenity, "/usr/bin/zenity"}, folder),
              (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--title=Where is DUSKVEIL.CFG?",
                                        "--filename=/home/me/my dos; rm -rf ~/",
                                        "--file-filter=DUSKVEIL.CFG | [Dd][Uu][Ss][Kk][Vv][Ee][Ii][Ll].[Cc][Ff][Gg]",
                                        "--file-filter=All files | *"}));
    EXPECT_EQ(ChooserCommand({ChooserKind::kKdialog, "/usr/bin/kdialog"}, "/home/me/"),
              (std::vector<std::string>{"/usr/bin/kdialog", "--title", "Where is DUSKVEIL.CFG?", "--getopenfilename",
                                        "/home/me/", "DUSKVEIL.CFG (DUSKVEIL.CFG duskveil.cfg Duskveil.cfg)"}));
    EXPECT_TRUE(ChooserCommand({ChooserKind::kPortal, ""}, folder).empty());
}

TEST(ChosenPathTest, TakesOneAbsolutePrintableLine) {
    struct Case {
        const char* printed;
        std::optional<std::string> path;
    } cases[] = {
        {"/home/me/dos/c/DUSKVEIL.CFG\n", "/home/me/dos/c/DUSKVEIL.CFG"},
        {"/home/me/Spiele/\xc3\x84ltere/duskveil.cfg\n", "/home/me/Spiele/\xc3\x84ltere/duskveil.cfg"},
        {"/home/me/DUSKVEIL.CFG", std::nullopt},  // no line end: cut short
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"DUSKVEIL.CFG\n", std::nullopt},
        {"/a/DUSKVEIL.CFG\n/b/DUSKVEIL.CFG\n", std::nullopt},
        {"/a/\x1b[2J/DUSKVEIL.CFG\n", std::nullopt},
        {"/a/b\r\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ChosenPath(c.printed), c.path) << c.printed;
}

TEST(FileUriTest, DecodesLocalFileUrisOnly) {
    struct Case {
        const char* uri;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///home/me/dos/c/DUSKVEIL.CFG", "/home/me/dos/c/DUSKVEIL.CFG"},
        {"file:///home/me/my%20dos/DUSKVEIL.CFG", "/home/me/my dos/DUSKVEIL.CFG"},
        {"file:///home/me/%C3%84ltere/duskveil.cfg", "/home/me/\xc3\x84ltere/duskveil.cfg"},
        {"file://localhost/c/DUSKVEIL.CFG", "/c/DUSKVEIL.CFG"},
        {"file://otherhost/c/DUSKVEIL.CFG", std::nullopt},
        {"sftp://host/c/DUSKVEIL.CFG", std::nullopt},
        {"/home/me/DUSKVEIL.CFG", std::nullopt},
        {"file:///a/%00/DUSKVEIL.CFG", std::nullopt},
        {"file:///a/%0A/DUSKVEIL.CFG", std::nullopt},
        {"file:///a/%zz", std::nullopt},
        {"file:///a/%4", std::nullopt},
        {"file:///a/%", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PathOfFileUri(c.uri), c.path) << c.uri;
}

}  // namespace
}  // namespace noctivor::app::settings
