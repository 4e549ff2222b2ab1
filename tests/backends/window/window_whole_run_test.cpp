#include <chrono>
#include <thread>

#include "backends/window/window_run_fixture.h"
#include "support/process_wait.h"

namespace noctivor::testing {
namespace {

TEST_F(WindowRunTest, BothPhasesTypedInTheWindowSaveTheNewPassword) {
    WriteFileBytes(PasswordFile(), PasswordFileBytes("DUSK", 12));
    PushTyped("dusk");
    PushTyped("ab");
    Push(KeyDownEvent(SDLK_BACKSPACE));  // throws the attempt away
    PushTyped("Ne+1");
    Push(KeyDownEvent(SDLK_RETURN));
    EXPECT_EQ(Run(), platform::services::ExitStatus::kSaved);
    EXPECT_EQ(SavedPassword(), "NE+1");
    EXPECT_FALSE(screen_->inGraphicsMode());
}

TEST_F(WindowRunTest, TheFifthWrongKeyEndsTheRunWithTheFileUntouched) {
    const std::string before = PasswordFileBytes("DUSK", 12);
    WriteFileBytes(PasswordFile(), before);
    PushTyped("dx");
    Push(KeyDownEvent(SDLK_RETURN));
    Push(KeyDownEvent(SDLK_c, KMOD_LCTRL));  // Ctrl-C is the character 3, a wrong key
    PushTyped("u");
    Push(KeyDownEvent(SDLK_ESCAPE));
    Push(KeyDownEvent(SDLK_SPACE));
    Push(TextEvent(" "));
    PushTyped("sk");  // never read
    EXPECT_EQ(Run(), platform::services::ExitStatus::kTooManyWrongKeys);
    EXPECT_EQ(ReadFileBytes(PasswordFile()), before);
    EXPECT_EQ(RowText(14), "         *  *  _  _  _  _  _  _         ");
}

TEST_F(WindowRunTest, ExtendedKeysAreWrongWhenVerifyingAndRefusedWhenEntering) {
    WriteFileBytes(PasswordFile(), PasswordFileBytes("DUSK", 12));
    // Four extended keys are four wrong keys; the keys the classic BIOS call
    // does not deliver must not count, or one of them would be the fifth.
    Push(KeyDownEvent(SDLK_F1));
    Push(KeyDownEvent(SDLK_UP));
    PushTyped("d");
    Push(KeyDownEvent(SDLK_F5, KMOD_LSHIFT));
    Push(KeyDownEvent(SDLK_a, KMOD_LALT));
    Push(KeyDownEvent(SDLK_F11));
    Push(KeyDownEvent(SDLK_F12, KMOD_LCTRL));
    Push(KeyDownEvent(SDLK_PAUSE, KMOD_LCTRL));  // Ctrl-Break
    Push(KeyDownEvent(SDLK_PAUSE));
    Push(KeyDownEvent(SDLK_RETURN, KMOD_LALT));  // full screen on
    Push(KeyDownEvent(SDLK_RETURN, KMOD_LALT));  // and off
    PushTyped("usk");
    // Entering: any number of extended keys, none taken.
    for (SDL_Keycode key : {SDLK_F1, SDLK_LEFT, SDLK_DELETE, SDLK_HOME, SDLK_F10, SDLK_TAB}) {
        Push(KeyDownEvent(key));
        Push(KeyDownEvent(key, KMOD_LSHIFT));
    }
    PushTyped("xyz");
    Push(KeyDownEvent(SDLK_RETURN));
    EXPECT_EQ(Run(), platform::services::ExitStatus::kSaved);
    EXPECT_EQ(SavedPassword(), "XYZ");
}

// AltGr and the keypad through the window's queue: a press that may be a key
// or text waits for the text queued with it, and is the key when none is.
TEST_F(WindowRunTest, APressIsItsTextWhereTheLayoutTypesOneAndItsKeyWhereNot) {
    WriteFileBytes(PasswordFile(), PasswordFileBytes("D@SK", 12));
    PushTyped("d");
    Push(KeyDownEvent(SDLK_q, KMOD_RALT));  // a German keyboard's AltGr+Q
    Push(TextEvent("@"));
    for (int i = 0; i < 4; ++i) Push(KeyDownEvent(SDLK_KP_1, KMOD_NONE, SDL_SCANCODE_KP_1));  // End: four wrong keys
    PushTyped("sk");
    Push(KeyDownEvent(SDLK_KP_1, KMOD_NUM, SDL_SCANCODE_KP_1));  // with Num Lock the layout types 1
    Push(TextEvent("1"));
    Push(KeyDownEvent(SDLK_0, KMOD_RALT));  // a French keyboard's AltGr+0
    Push(TextEvent("@"));
    Push(KeyDownEvent(SDLK_x, KMOD_RALT));  // no text: Alt+X, refused
    PushTyped("ab");
    Push(KeyDownEvent(SDLK_RETURN));
    EXPECT_EQ(Run(), platform::services::ExitStatus::kSaved);
    EXPECT_EQ(SavedPassword(), "1@AB");
}

TEST_F(WindowRunTest, AKeypadPressWithoutTextIsOneKeyEach) {
    const std::string before = PasswordFileBytes("DUSK", 12);
    WriteFileBytes(PasswordFile(), before);
    for (int i = 0; i < 5; ++i) Push(KeyDownEvent(SDLK_KP_1, KMOD_NONE, SDL_SCANCODE_KP_1));
    PushTyped("dusk");  // never read
    EXPECT_EQ(Run(), platform::services::ExitStatus::kTooManyWrongKeys);
    EXPECT_EQ(ReadFileBytes(PasswordFile()), before);
}

TEST_F(WindowRunTest, ClosingTheWindowMidRunEndsItWithoutTouchingTheFile) {
    const std::string before = PasswordFileBytes("DUSK", 12);
    WriteFileBytes(PasswordFile(), before);
    PushTyped("du");
    Push(WindowCloseEvent());
    PushTyped("sk");
    EXPECT_EQ(Run(), platform::services::ExitStatus::kInterrupted);
    EXPECT_EQ(ReadFileBytes(PasswordFile()), before);
    EXPECT_EQ(RowText(14), "         *  *  _  _  _  _  _  _         ");
    EXPECT_FALSE(screen_->inGraphicsMode());
}

TEST_F(WindowRunTest, SdlsQuitEventEndsTheRunInTheNewPasswordPhase) {
    const std::string before = PasswordFileBytes("DUSK", 12);
    WriteFileBytes(PasswordFile(), before);
    PushTyped("duskab");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    PushTyped("c");
    Push(KeyDownEvent(SDLK_RETURN));
    EXPECT_EQ(Run(), platform::services::ExitStatus::kInterrupted);
    EXPECT_EQ(ReadFileBytes(PasswordFile()), before);
}

TEST_F(WindowRunTest, TheFatalReportStandsOnTheScreenAndOnStandardOutput) {
    // No password file: the run fails after the framed screen is painted.
    PushTyped("q");  // typed ahead of the report: dropped, it must not end the wait
    std::thread answer([] {
        // Once the key typed ahead has left SDL's queue, dropped after the
        // reading pause (or, wrongly, taken as the answer), Enter answers.
        WaitUntil([] { return !KeyEventsQueued(); }, std::chrono::seconds(10));
        Push(KeyDownEvent(SDLK_RETURN));
    });
    ::testing::internal::CaptureStdout();
    const platform::services::ExitStatus status = Run();
    const std::string out = ::testing::internal::GetCapturedStdout();
    answer.join();

    EXPECT_EQ(status, platform::services::ExitStatus::kFatal);
    EXPECT_FALSE(KeyEventsQueued()) << "the typed-ahead key ended the wait, and Enter was left over";
    // The key prompt stands in the window only; standard output holds the report alone.
    EXPECT_EQ(out, "\nFile not found in module NOCTIVOR at address 1F3A:0120\n");
    // Printed from the text position (row 1), wrapping at the 40th column.
    EXPECT_EQ(RowText(2), "File not found in module NOCTIVOR at add");
    EXPECT_EQ(RowText(3), "ress 1F3A:0120                          ");
    EXPECT_EQ(RowText(5), "Hit any key to return to system         ");
}

TEST_F(WindowRunTest, ClosingTheWindowDuringTheKeyWaitLeavesTheFatalStatus) {
    // Queued first, the close is read by the first wait for a key: the report's,
    // since the run fails (no password file) before it asks for one.
    Push(WindowCloseEvent());
    ::testing::internal::CaptureStdout();
    const platform::services::ExitStatus status = Run();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, platform::services::ExitStatus::kFatal);
    EXPECT_EQ(RowText(5), "Hit any key to return to system         ");
    EXPECT_FALSE(screen_->inGraphicsMode());
}

}  // namespace
}  // namespace noctivor::testing
