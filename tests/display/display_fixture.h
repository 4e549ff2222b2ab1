// The real frame drawing over the in-memory VGA, with a clock and a random
// source the test controls, and a log of every screen call in its order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/frame_display.h"
#include "platform/pc/vga_screen.h"
#include "support/test_support.h"

namespace noctivor::testing {

// The in-memory VGA, noting each call so tests can see the order of the
// drawing and the screen as it stood when a palette entry was loaded.
class LoggingScreen : public platform::pc::VgaScreen {
public:
    void EnterGraphicsMode() override {
        log.push_back("mode");
        VgaScreen::EnterGraphicsMode();
    }
    void SetPaletteEntry(int attribute, PackedColour colour) override {
        log.push_back("palette " + std::to_string(attribute));
        if (attribute == 0 || attribute == 15) screenAtPanelColourLoad.push_back(pixels());
        VgaScreen::SetPaletteEntry(attribute, colour);
    }
    void DrawLine(int x1, int y1, int x2, int y2, int attribute) override {
        log.push_back(Shape("line", x1, y1, x2, y2, attribute));
        VgaScreen::DrawLine(x1, y1, x2, y2, attribute);
    }
    void DrawBox(int x1, int y1, int x2, int y2, int attribute) override {
        log.push_back(Shape("box", x1, y1, x2, y2, attribute));
        VgaScreen::DrawBox(x1, y1, x2, y2, attribute);
    }
    void FillBox(int x1, int y1, int x2, int y2, int attribute) override {
        log.push_back(Shape("fill", x1, y1, x2, y2, attribute));
        backdropColourAtFill.push_back(Palette(13));
        VgaScreen::FillBox(x1, y1, x2, y2, attribute);
    }

    static std::string Shape(const char* kind, int x1, int y1, int x2, int y2, int attribute) {
        return std::string(kind) + " " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) +
               " " + std::to_string(y2) + " " + std::to_string(attribute);
    }

    std::vector<std::string> log;
    std::vector<std::array<std::uint8_t, kWidth * kHeight>> screenAtPanelColourLoad;
    std::vector<PackedColour> backdropColourAtFill;
};

// Notes how many draws had been made at each re-seed.
class SeedOrderRandom : public ScriptedRandom {
public:
    void Reseed(std::int32_t seed) override {
        drawsAtReseed.push_back(draws);
        ScriptedRandom::Reseed(seed);
    }
    std::vector<int> drawsAtReseed;
};

// A colour of a family at a level, written out from the families' primaries
// rather than through FamilyColour, so the tests do not lean on the code under test.
inline PackedColour Expected(int family, int level) {
    struct Primaries {
        bool blue, green, red;
    };
    static constexpr Primaries kFamilies[8] = {
        {false, false, false}, {true, true, false},  {false, true, true},  {false, false, true},
        {true, false, true},   {true, false, false}, {false, true, false}, {true, true, true},
    };
    const Primaries p = kFamilies[family];
    return PackedColour::FromComponents(p.blue ? level : 0, p.green ? level : 0, p.red ? level : 0);
}

// Palette entries of block k (1..7): 20k + 81 to 20k + 100.
inline int BlockEntry(int block, int shade) { return 20 * block + 80 + shade; }

// The family whose whole ramp, level 25 at the lowest entry up to 63 at the
// highest, stands in block k of `colours`; 0 when no family's ramp does.
template <typename Colours>
int FamilyInBlock(const Colours& colours, int block) {
    for (int family = 1; family <= 7; ++family) {
        bool whole = true;
        for (int shade = 1; shade <= 20 && whole; ++shade) {
            whole = colours[static_cast<std::size_t>(BlockEntry(block, shade))] == Expected(family, 23 + 2 * shade);
        }
        if (whole) return family;
    }
    return 0;
}

// Column c of row r of the shipped PermutationText, straight from its digits.
inline int Column(int row, int column) {
    return DefaultPermutation().text()[static_cast<std::size_t>(7 * (row - 1) + column - 1)] - '0';
}

class DisplayTest : public ::testing::Test {
protected:
    DisplayTest() : display_(screen_, clock_, random_, DefaultPermutation()) {
        random_.fallbackStep = 0.6180339887;  // so unscripted draws differ, as real ones do
    }

    // Scripts the draw that makes the next arrangement take `row`.
    void NextRow(int row) { random_.script.push_back(ScriptedRandom::For(row, 35, 1)); }
    void NextBackdrop(int entry) { random_.script.push_back(ScriptedRandom::For(entry, 77, 61)); }
    void NextFamily(int family) { random_.script.push_back(ScriptedRandom::For(family, 7, 1)); }

    // The attribute the finished frame gives pixel (x, y).
    static int FrameAttribute(int x, int y) {
        const int d = std::min({x, y, 320 - x, 200 - y});
        return d <= 57 ? 240 - d : 0;
    }

    LoggingScreen screen_;
    FixedClock clock_;
    SeedOrderRandom random_;
    display::FrameDisplay display_;
};

}  // namespace noctivor::testing
