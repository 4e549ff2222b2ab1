// When the note after a run goes to a message box too: only for a window
// whose user does not see standard error, and not after a stop from outside.
#include "app/settings/note_box.h"

#include <gtest/gtest.h>

#include "app/settings/display_choice.h"

namespace noctivor::app::settings {
namespace {

using platform::services::ExitStatus;

struct BoxCase {
    const char* what;
    NoteBoxCase run;
    bool stderrIsTerminal;
    std::map<std::string, std::string> variables;
    bool shown;
    bool windowsDesktop = false;
};
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.what; }

const std::map<std::string, std::string> kX11{{"DISPLAY", ":0"}};

class NoteBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(NoteBoxTest, OnlyForAWindowRunWhoseStandardErrorIsNotATerminal) {
    const BoxCase& c = GetParam();
    Environment environment;
    environment.variables = c.variables;
    environment.windowsDesktop = c.windowsDesktop;
    EXPECT_EQ(ShowsNoteInMessageBox(c.run, {c.stderrIsTerminal, WindowVideoDrivers(environment)}), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteBoxTest,
    ::testing::Values(
        BoxCase{"a failure in the window", {ExitStatus::kFatal, true, false}, false, kX11, true},
        BoxCase{"five wrong keys in the window", {ExitStatus::kTooManyWrongKeys, true, false}, false, kX11, true},
        BoxCase{"a refused option, the window named", {ExitStatus::kBadSetting, true, false}, false, kX11, true},
        BoxCase{"on Wayland", {ExitStatus::kFatal, true, false}, false, {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        BoxCase{"drivers given, a display server's among them",
                {ExitStatus::kFatal, true, false},
                false,
                {{"NOCTIVOR_SDL_VIDEODRIVER", "kmsdrm,x11"}},
                true},
        BoxCase{"saved in the window", {ExitStatus::kSaved, true, false}, false, kX11, true},
        BoxCase{"saved, standard error a terminal", {ExitStatus::kSaved, true, false}, true, kX11, false},
        BoxCase{"saved, --quiet", {ExitStatus::kSaved, true, true}, false, kX11, false},
        BoxCase{"saved headless", {ExitStatus::kSaved, false, false}, false, kX11, false},
        BoxCase{"stopped from outside (Ctrl-F9, closed)", {ExitStatus::kInterrupted, true, false}, false, kX11, false},
        BoxCase{"--quiet", {ExitStatus::kFatal, true, true}, false, kX11, false},
        BoxCase{"standard error a terminal", {ExitStatus::kFatal, true, false}, true, kX11, false},
        BoxCase{"not in a window (terminal, headless)", {ExitStatus::kFatal, false, false}, false, kX11, false},
        BoxCase{"a refused option, the window not named", {ExitStatus::kBadSetting, false, false}, false, kX11, false},
        BoxCase{"no display server named", {ExitStatus::kFatal, true, false}, false, {}, false},
        BoxCase{"SDL's dummy driver",
                {ExitStatus::kFatal, true, false},
                false,
                {{"DISPLAY", ":0"}, {"NOCTIVOR_SDL_VIDEODRIVER", "dummy"}},
                false},
        BoxCase{"on a Windows desktop", {ExitStatus::kSaved, true, false}, false, {}, true, true},
        BoxCase{"on a Windows desktop, SDL's dummy driver",
                {ExitStatus::kSaved, true, false},
                false,
                {{"NOCTIVOR_SDL_VIDEODRIVER", "dummy"}},
                false,
                true},
        BoxCase{"a driver whose name only contains x11",
                {ExitStatus::kFatal, true, false},
                false,
                {{"NOCTIVOR_SDL_VIDEODRIVER", "notx11"}},
                false}));

TEST(NoteBoxKindTest, ASaveInformsFiveWrongKeysWarnAndTheRestAreErrors) {
    EXPECT_EQ(NoteBoxKindOf(ExitStatus::kSaved), NoteBoxKind::kInformation);
    EXPECT_EQ(NoteBoxKindOf(ExitStatus::kTooManyWrongKeys), NoteBoxKind::kWarning);
    EXPECT_EQ(NoteBoxKindOf(ExitStatus::kFatal), NoteBoxKind::kError);
    EXPECT_EQ(NoteBoxKindOf(ExitStatus::kBadSetting), NoteBoxKind::kError);
}

}  // namespace
}  // namespace noctivor::app::settings
