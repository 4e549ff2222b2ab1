#include "display/frame_display.h"

#include <cmath>

#include "shared/random_between.h"

namespace noctivor::display {
namespace {

constexpr int kBackdropAttribute = 13;
constexpr int kPanelAttribute = 0;
constexpr int kTextAttribute = 15;
constexpr int kOutlines = 58;

std::size_t At(int entry) { return static_cast<std::size_t>(entry); }

}  // namespace

Int16 FrameDisplay::Random(Int16 hi, Int16 lo) { return RandomBetween(hi, lo, random_.Draw()); }

void FrameDisplay::BuildTables() {
    // Entering the mode reloads every palette entry, so it comes before any load.
    screen_.EnterGraphicsMode();
    FillPermutationTable(permutation_, permutationTable_);

    Int16 level = 12;
    for (int row = 5; row <= 9; ++row) {
        for (int family = 7; family >= 1; --family) {
            const int entry = 10 * row + family;
            FamilyColour(Int16(static_cast<std::int16_t>(family)), level, paletteTable_[At(entry)]);
            screen_.SetPaletteEntry(entry, paletteTable_[At(entry)]);
        }
        level += Int16(12);
        if (level > Int16(50)) level = 63;  // the brightest row is 63, not 60
    }

    // The ramps are only stored; the arrangement lays them into the palette.
    for (int family = 7; family >= 1; --family) {
        int entry = 20 * family + 81;
        for (int rampLevel = 25; rampLevel <= 63; rampLevel += 2) {
            FamilyColour(Int16(static_cast<std::int16_t>(family)), Int16(static_cast<std::int16_t>(rampLevel)),
                         paletteTable_[At(entry++)]);
        }
    }
}

void FrameDisplay::ArrangeRamps() {
    random_.Reseed(static_cast<std::int32_t>(std::floor(clock_.SecondsSinceMidnight())));
    Int16 row;
    do {
        row = Random(35, 1);
    } while (row == previousRow_);
    previousRow_ = row;

    int n = 0;
    for (int k = 1; k <= 7; ++k) {
        const int p = permutationTable_[At(row.value())][At(k)].value();
        for (int shade = 1; shade <= 20; ++shade) {
            ++n;
            arrangedRamps_[At(n)] = paletteTable_[At(20 * p + 80 + shade)];
            screen_.SetPaletteEntry(100 + n, arrangedRamps_[At(n)]);
        }
    }
    // Copied back only now, so every block was read as it stood before: each
    // arrangement permutes the one before it.
    for (int k = 1; k <= 140; ++k) paletteTable_[At(100 + k)] = arrangedRamps_[At(k)];
}

void FrameDisplay::PickBackdropColour() {
    Int16 value;
    for (;;) {
        value = Random(77, 61);
        if (value >= Int16(68) && value <= Int16(70)) continue;  // never filled
        if (value == previousBackdrop_) continue;
        break;
    }
    previousBackdrop_ = value;
    screen_.SetPaletteEntry(kBackdropAttribute, paletteTable_[At(value.value())]);
}

void FrameDisplay::PaintBackdrop() {
    screen_.FillBox(0, 0, 320, 200, kBackdropAttribute);
    PickBackdropColour();
}

void FrameDisplay::DrawShape(Int16 x1, Int16 y1, Int16 x2, Int16 y2, Int16 attribute, Int16 kind) {
    if (kind == Int16(1)) {
        screen_.DrawLine(x1, y1, x2, y2, attribute);
    } else if (kind == Int16(2)) {
        screen_.DrawBox(x1, y1, x2, y2, attribute);
    } else {
        screen_.FillBox(x1, y1, x2, y2, attribute);
    }
}

void FrameDisplay::DrawFrame() {
    ArrangeRamps();
    PaintBackdrop();
    Int16 i = 0;
    for (; i < Int16(kOutlines); ++i) {
        // The far corner is 320 - i, 200 - i: the outermost outline's right and
        // bottom edges fall off the screen.
        DrawShape(i, i, Int16(320) - i, Int16(200) - i, Int16(240) - i, 2);
    }
    const ColourFamily family = Random(7, 1);
    PackedColour colour;
    FamilyColour(family, 20, colour);
    screen_.SetPaletteEntry(kPanelAttribute, colour);
    FamilyColour(family, 63, colour);
    screen_.SetPaletteEntry(kTextAttribute, colour);
    // The panel's corners follow the outline rule with the counter's final value, 58.
    DrawShape(i, i, Int16(320) - i, Int16(200) - i, kPanelAttribute, 3);
}

}  // namespace noctivor::display
