#include <gtest/gtest.h>

#include "support/test_support.h"

namespace noctivor::testing {
namespace {

constexpr const char* kNoScreenReport = "\nIllegal function call in module NOCTIVOR at address 1F3A:0010\n";

// The real program started without any display server (its environment has
// neither DISPLAY nor WAYLAND_DISPLAY).
class WindowStartTest : public ::testing::Test {
protected:
    ProgramResult Start(std::map<std::string, std::string> environment) {
        environment["NOCTIVOR_DRIVE_C"] = drive_.path().string();
        WriteFileBytes(drive_.File("DUSKVEIL.CFG"), before_);
        return RunProgram(environment, "dusk");
    }
    void ExpectFileUntouched() { EXPECT_EQ(ReadFileBytes(drive_.File("DUSKVEIL.CFG")), before_); }

    TempDir drive_;
    const std::string before_ = PasswordFileBytes("DUSK", 12);
};

TEST_F(WindowStartTest, AWindowAskedForWithoutADisplayServerFailsLikeAPcWithoutAVga) {
    const ProgramResult result = Start({{"NOCTIVOR_DISPLAY", "window"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kNoScreenReport);
    EXPECT_NE(result.err.find("display server"), std::string::npos) << result.err;
    ExpectFileUntouched();
}

TEST_F(WindowStartTest, SdlsOwnDriverChoiceCannotTurnTheWindowIntoAnInvisibleOne) {
    // SDL would happily run on its offscreen driver; a window nobody sees
    // would wait for keys forever, so the choice stays with the display servers.
    const ProgramResult result = Start({{"NOCTIVOR_DISPLAY", "window"}, {"SDL_VIDEODRIVER", "offscreen"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kNoScreenReport);
    ExpectFileUntouched();
}

TEST_F(WindowStartTest, AnUnreachableDisplayServerIsPassedOverWhenNothingWasAskedFor) {
    // DISPLAY names a server that is not there: the window gives way to the
    // next candidate, and with standard input a pipe there is none.
    const ProgramResult result = Start({{"DISPLAY", ":64999"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kNoScreenReport);
    // One note after the run says why, and nothing of SDL's own reaches standard error.
    EXPECT_EQ(result.err,
              "noctivor: no display could be used: the display server DISPLAY=:64999 could not be reached, and "
              "standard input and output are not a terminal; --display=headless reads keys from standard input\n");
    ExpectFileUntouched();
}

}  // namespace
}  // namespace noctivor::testing
