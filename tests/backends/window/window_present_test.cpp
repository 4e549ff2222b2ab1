#include <gtest/gtest.h>

#include "backends/window/sdl_test_events.h"
#include "backends/window/sdl_video.h"
#include "backends/window/window_events.h"
#include "backends/window/window_keyboard.h"
#include "backends/window/window_presenter.h"
#include "backends/window/window_screen.h"
#include "platform/pc/monitor_picture.h"

namespace noctivor::backends::window {
namespace {

using noctivor::testing::KeyDownEvent;
using noctivor::testing::Push;
using platform::pc::BuildColourLookup;
using platform::pc::ColourLookup;
using platform::pc::LayOutPicture;

// The window's pieces on SDL's dummy driver, whose window is a plain surface
// in memory: what the software renderer presented can be read back from it.
class WindowPresentTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string problem;
        ASSERT_TRUE(video_.Start("dummy", problem)) << problem;
        screen_.EnterGraphicsMode();
        ASSERT_NE(presenter_.window(), nullptr);
    }

    // The colour shown at one window pixel, as 0xRRGGBB.
    std::uint32_t Shown(int x, int y) {
        SDL_Surface* surface = SDL_GetWindowSurface(presenter_.window());
        Uint32 value = 0;
        std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4, 4);
        Uint8 r, g, b;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    }

    // One poll, ended by a wake-up once the events queued before it are handled:
    // the keyboard waits for an event with no timeout.
    ByteString PollOnce() {
        noctivor::testing::PushWakeUp();
        return keyboard_.Poll();
    }

    void ResizeWindow(int width, int height) {
        SDL_SetWindowSize(presenter_.window(), width, height);
        PollOnce();  // the resize arrives as an event and is shown at the poll
    }

    SdlVideo video_;  // first in, last out
    WindowPresenter presenter_;
    WindowScreen screen_{presenter_};
    WindowEvents events_{presenter_};
    WindowKeyboard keyboard_{screen_, events_};
};

TEST_F(WindowPresentTest, TheWindowIsTitledAndShowsTheScreenAtTheNextPoll) {
    EXPECT_STREQ(SDL_GetWindowTitle(presenter_.window()), "noctivor");
    EXPECT_TRUE(SDL_GetWindowFlags(presenter_.window()) & SDL_WINDOW_RESIZABLE);
    PollOnce();  // the window's own first events (shown, exposed) draw it once
    PollOnce();
    const auto before = presenter_.presentCount();
    for (int i = 0; i < 100; ++i) screen_.DrawLine(0, i, 319, i, 4);
    EXPECT_EQ(presenter_.presentCount(), before) << "drawing alone presents nothing";
    PollOnce();
    EXPECT_EQ(presenter_.presentCount(), before + 1) << "a hundred lines, one present";
    PollOnce();
    EXPECT_EQ(presenter_.presentCount(), before + 1) << "nothing changed, nothing presented";
}

TEST_F(WindowPresentTest, AtFiveTimesEveryPixelIsAFiveBySixBlockOfItsColour) {
    // 1600 x 1200 shows each of the 200 lines as exactly six rows, unfiltered.
    for (int y = 0; y < 200; ++y) screen_.DrawLine(0, y, 319, y, y);
    for (int x = 0; x < 320; x += 7) screen_.DrawLine(x, 0, x, 199, 255 - x % 50);
    screen_.WriteText("EXACT", false);
    ResizeWindow(1600, 1200);
    ASSERT_EQ(LayOutPicture(1600, 1200).factor, 5);
    const ColourLookup lookup = BuildColourLookup(screen_.palette());
    int mismatches = 0;
    for (int y = 0; y < 1200; ++y) {
        for (int x = 0; x < 1600; ++x) {
            if (Shown(x, y) != lookup[screen_.Pixel(x / 5, y / 6)]) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(WindowPresentTest, APaletteLoadRecoloursWhatIsAlreadyDrawn) {
    ResizeWindow(640, 480);
    screen_.FillBox(0, 0, 319, 199, 77);
    PollOnce();
    EXPECT_EQ(Shown(320, 240), BuildColourLookup(screen_.palette())[77]);
    screen_.SetPaletteEntry(77, PackedColour::FromComponents(0, 63, 0));
    PollOnce();
    EXPECT_EQ(Shown(320, 240), 0x00FF00u);
    EXPECT_EQ(Shown(1, 1), 0x00FF00u);
}

TEST_F(WindowPresentTest, AWideWindowLetterboxesThe4To3PictureInBlack) {
    // Four quarters in four colours, sampled well inside each quarter.
    screen_.FillBox(0, 0, 159, 99, 1);
    screen_.FillBox(160, 0, 319, 99, 2);
    screen_.FillBox(0, 100, 159, 199, 4);
    screen_.FillBox(160, 100, 319, 199, 14);
    ResizeWindow(1000, 600);  // factor 2: 640 x 480 at (180, 60)
    const ColourLookup lookup = BuildColourLookup(screen_.palette());
    EXPECT_EQ(Shown(100, 300), 0u);
    EXPECT_EQ(Shown(900, 300), 0u);
    EXPECT_EQ(Shown(500, 30), 0u);
    EXPECT_EQ(Shown(500, 570), 0u);
    EXPECT_EQ(Shown(180 + 160, 60 + 120), lookup[1]);
    EXPECT_EQ(Shown(180 + 480, 60 + 120), lookup[2]);
    EXPECT_EQ(Shown(180 + 160, 60 + 360), lookup[4]);
    EXPECT_EQ(Shown(180 + 480, 60 + 360), lookup[14]);
    EXPECT_EQ(Shown(180, 60), lookup[1]);
    EXPECT_EQ(Shown(180 + 639, 60 + 479), lookup[14]);
}

TEST_F(WindowPresentTest, AltEnterSwitchesFullScreenAndBackAndDrawsAgain) {
    Push(KeyDownEvent(SDLK_RETURN, KMOD_LALT));
    EXPECT_EQ(PollOnce(), "");
    EXPECT_TRUE(SDL_GetWindowFlags(presenter_.window()) & SDL_WINDOW_FULLSCREEN);
    const auto count = presenter_.presentCount();
    Push(KeyDownEvent(SDLK_RETURN, KMOD_LALT));
    EXPECT_EQ(PollOnce(), "");
    EXPECT_FALSE(SDL_GetWindowFlags(presenter_.window()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_GT(presenter_.presentCount(), count);
}

TEST_F(WindowPresentTest, RestoringTheModeClosesTheWindow) {
    screen_.RestoreMode();
    EXPECT_EQ(presenter_.window(), nullptr);
    EXPECT_FALSE(screen_.inGraphicsMode());
}

}  // namespace
}  // namespace noctivor::backends::window
