// A repaint after a few draws makes and sends only the rows that show the
// changed lines, and leaves the window exactly as a repaint of everything.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "backends/window/sdl_test_events.h"
#include "backends/window/sdl_video.h"
#include "backends/window/window_events.h"
#include "backends/window/window_keyboard.h"
#include "backends/window/window_presenter.h"
#include "backends/window/window_screen.h"
#include "platform/pc/monitor_picture.h"

namespace noctivor::backends::window {
namespace {

using platform::pc::BuildColourLookup;
using platform::pc::ColourLookup;
using platform::pc::RowRange;
using platform::pc::RowsShowingLines;

TEST(ChangedLinesTest, FindsTheRunsOfChangedLinesJoinsCloseOnesAndCoversManyWithOne) {
    struct Case {
        const char* name;
        std::vector<int> changed;  // lines with one pixel changed
        std::vector<LineSpan> expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"the first line", {0}, {{0, 0}}},
        {"the last line", {199}, {{199, 199}}},
        {"a star's eight lines", {104, 105, 106, 107, 108, 109, 110, 111}, {{104, 111}}},
        {"a gap of four is joined", {10, 14}, {{10, 14}}},
        {"a gap of five is not", {10, 15}, {{10, 10}, {15, 15}}},
        {"eight runs stay eight",
         {0, 10, 20, 30, 40, 50, 60, 70},
         {{0, 0}, {10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 50}, {60, 60}, {70, 70}}},
        {"nine runs become one", {5, 15, 25, 35, 45, 55, 65, 75, 199}, {{5, 199}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> shown(320 * 200, 7), now(320 * 200, 7);
        for (int line : c.changed) now[static_cast<std::size_t>(line * 320 + (line * 13) % 320)] = 8;
        EXPECT_EQ(ChangedLines(shown.data(), now.data()), c.expected) << c.name;
    }
}

// The window's pieces on SDL's dummy driver, whose framebuffer is memory this
// test can read and write.
class PartialRepaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string problem;
        ASSERT_TRUE(video_.Start("dummy", problem)) << problem;
        screen_.EnterGraphicsMode();
        ASSERT_NE(presenter_.window(), nullptr);
    }

    SDL_Surface* Framebuffer() { return SDL_GetWindowSurface(presenter_.window()); }

    std::vector<std::uint8_t> WindowPixels() {
        SDL_Surface* surface = Framebuffer();
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
            pixels.insert(pixels.end(), row, row + surface->w * 4);
        }
        return pixels;
    }

    // One poll, ended by a wake-up once the events queued before it are handled:
    // the keyboard waits for an event with no timeout.
    ByteString PollOnce() {
        noctivor::testing::PushWakeUp();
        return keyboard_.Poll();
    }

    void ResizeWindow(int width, int height) {
        SDL_SetWindowSize(presenter_.window(), width, height);
        PollOnce();
    }

    // Lines of every attribute crossed by columns: neighbouring lines differ,
    // so a row blending two lines shows when either is wrong.
    void DrawBusyScreen() {
        for (int y = 0; y < 200; ++y) screen_.DrawLine(0, y, 319, y, (y * 37) % 256);
        for (int x = 0; x < 320; x += 9) screen_.DrawLine(x, 0, x, 199, 255 - x % 64);
    }

    SdlVideo video_;  // first in, last out
    WindowPresenter presenter_;
    WindowScreen screen_{presenter_};
    WindowEvents events_{presenter_};
    WindowKeyboard keyboard_{screen_, events_};
};

TEST_F(PartialRepaintTest, AfterEveryDrawTheWindowEqualsARepaintOfEverything) {
    struct Case {
        const char* name;
        int width, height;
        std::function<void(platform::pc::VgaScreen&)> draw;
    };
    const Case cases[] = {
        {"a star echoed, factor 2", 640, 480,
         [](platform::pc::VgaScreen& s) {
             s.MoveTextCursor(14, 10);
             s.WriteText("*  ", false);
         }},
        {"the first line, factor 1", 320, 240, [](platform::pc::VgaScreen& s) { s.DrawLine(0, 0, 319, 0, 3); }},
        {"the last line, factor 3", 960, 720, [](platform::pc::VgaScreen& s) { s.DrawLine(5, 199, 300, 199, 200); }},
        {"two changes far apart, factor 5", 1600, 1200,
         [](platform::pc::VgaScreen& s) {
             s.DrawLine(0, 10, 319, 10, 1);
             s.FillBox(100, 150, 120, 152, 2);
         }},
        {"a box in a letterboxed window", 1000, 600,
         [](platform::pc::VgaScreen& s) { s.DrawBox(20, 33, 290, 171, 9); }},
        {"a picture wider than tall, factor 3 in 1100 x 760", 1100, 760,
         [](platform::pc::VgaScreen& s) { s.FillBox(0, 97, 319, 101, 44); }},
        {"pixels scattered over many lines", 640, 480,
         [](platform::pc::VgaScreen& s) {
             for (int y = 1; y < 200; y += 11) s.DrawLine(y, y, y, y, 250);
         }},
        {"text scrolling the whole screen up", 640, 480,
         [](platform::pc::VgaScreen& s) {
             s.MoveTextCursor(25, 1);
             s.WriteText("LAST ROW", true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResizeWindow(c.width, c.height);
        DrawBusyScreen();
        PollOnce();
        const auto before = presenter_.presentCount();
        c.draw(screen_);
        PollOnce();
        EXPECT_EQ(presenter_.presentCount(), before + 1);
        const std::vector<std::uint8_t> partial = WindowPixels();
        presenter_.Invalidate();
        PollOnce();
        EXPECT_TRUE(partial == WindowPixels()) << "the repaint of the changed rows differs from a whole repaint";
    }
}

TEST_F(PartialRepaintTest, AStarRewritesOnlyTheRowsOfItsOwnLines) {
    ResizeWindow(960, 720);  // factor 3: line i fills rows 3.6 i to 3.6 (i + 1)
    DrawBusyScreen();
    PollOnce();
    // Every pixel of the framebuffer is marked; a repaint of the star's cell
    // (lines 104 to 111, columns 72 to 79) may rewrite only rows 374 to 403.
    SDL_Surface* surface = Framebuffer();
    constexpr std::uint32_t kMark = 0x00ABCDEFu;
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
        std::fill(row, row + surface->w, kMark);
    }
    screen_.MoveTextCursor(14, 10);
    screen_.WriteText("*", false);
    PollOnce();
    const RowRange rows = RowsShowingLines(3, 104, 111);
    ASSERT_EQ(rows.first, 374);
    ASSERT_EQ(rows.end, 404);
    const ColourLookup lookup = BuildColourLookup(screen_.palette());
    int wrong = 0;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                 y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            Uint8 r, g, b;
            SDL_GetRGB(row[x], surface->format, &r, &g, &b);
            const std::uint32_t shown = std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
            if (y < rows.first || y >= rows.end) {
                wrong += shown != kMark;
            } else if ((5 * y) % 18 <= 13) {
                // a row showing one line alone (the others blend two lines in fifths)
                wrong += shown != lookup[screen_.Pixel(x / 3, 5 * y / 18)];
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PartialRepaintTest, APaletteLoadRepaintsEveryRowOnce) {
    ResizeWindow(640, 480);
    DrawBusyScreen();
    PollOnce();
    SDL_Surface* surface = Framebuffer();
    std::memset(surface->pixels, 0x5A, static_cast<std::size_t>(surface->pitch * surface->h));
    screen_.SetPaletteEntry(0, PackedColour::FromComponents(10, 20, 30));
    const auto before = presenter_.presentCount();
    PollOnce();
    EXPECT_EQ(presenter_.presentCount(), before + 1);
    const std::vector<std::uint8_t> repainted = WindowPixels();
    presenter_.Invalidate();
    PollOnce();
    EXPECT_TRUE(repainted == WindowPixels()) << "a row was left out of the repaint in new colours";
}

TEST_F(PartialRepaintTest, DrawingWhatIsAlreadyShownSendsNothing) {
    ResizeWindow(640, 480);
    DrawBusyScreen();
    PollOnce();
    const auto before = presenter_.presentCount();
    DrawBusyScreen();
    PollOnce();
    EXPECT_EQ(presenter_.presentCount(), before);
}

TEST_F(PartialRepaintTest, AWindowSmallerThanThePictureShowsItShrunkAndEveryChangeInFull) {
    // Below 320 x 240 (full screen on a tiny display) the picture is filtered
    // down, every row mixing several lines, so a change repaints it whole.
    SDL_SetWindowMinimumSize(presenter_.window(), 1, 1);
    ResizeWindow(200, 200);  // the picture 200 x 150 at (0, 25), bars above and below
    screen_.FillBox(0, 0, 319, 199, 4);
    PollOnce();
    const ColourLookup lookup = BuildColourLookup(screen_.palette());
    SDL_Surface* surface = Framebuffer();
    auto shown = [&](int x, int y) {
        Uint32 value = 0;
        std::memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4, 4);
        Uint8 r, g, b;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    };
    EXPECT_EQ(shown(100, 100), lookup[4]);
    EXPECT_EQ(shown(100, 10), 0u) << "the bar above";
    EXPECT_EQ(shown(100, 190), 0u) << "the bar below";
    screen_.FillBox(0, 100, 319, 199, 14);  // the lower half
    PollOnce();
    EXPECT_EQ(shown(100, 40), lookup[4]);
    EXPECT_EQ(shown(100, 160), lookup[14]);
    const std::vector<std::uint8_t> afterChange = WindowPixels();
    presenter_.Invalidate();
    PollOnce();
    EXPECT_TRUE(afterChange == WindowPixels());
}

}  // namespace
}  // namespace noctivor::backends::window
