// The framed screen on which the prompts stand, and the palette arrangements
// that recolour it.
#pragma once

#include "display/colour_tables.h"
#include "platform/services/clock.h"
#include "platform/services/random_source.h"
#include "platform/services/screen.h"

namespace noctivor::display {

class FrameDisplay {
public:
    FrameDisplay(platform::services::Screen& screen, platform::services::Clock& clock,
                 platform::services::RandomSource& random, const PermutationText& permutation)
        : screen_(screen), clock_(clock), random_(random), permutation_(permutation) {}

    // Enters the 320 x 200 mode, fills both tables and loads the level rows.
    void BuildTables();
    // Lays the seven ramps into palette entries 101-240 in the order of a fresh
    // random row of PermutationTable, re-seeding the random source first.
    void ArrangeRamps();
    // Loads palette entry 13 with one of the fourteen backdrop colours.
    void PickBackdropColour();
    // Paints the whole framed screen in a new arrangement of colours.
    void DrawFrame();
    void PaintBackdrop();
    // Kind 1 a line, 2 a box outline, anything else a filled box.
    void DrawShape(Int16 x1, Int16 y1, Int16 x2, Int16 y2, Int16 attribute, Int16 kind);

    const PaletteTableType& PaletteTable() const { return paletteTable_; }
    const PermutationTableType& PermutationTable() const { return permutationTable_; }
    Int16 PreviousRow() const { return previousRow_; }
    Int16 PreviousBackdrop() const { return previousBackdrop_; }

private:
    Int16 Random(Int16 hi, Int16 lo);

    platform::services::Screen& screen_;
    platform::services::Clock& clock_;
    platform::services::RandomSource& random_;
    const PermutationText& permutation_;

    PermutationTableType permutationTable_{};
    PaletteTableType paletteTable_{};
    std::array<PackedColour, 141> arrangedRamps_{};  // entries 1..140
    Int16 previousRow_ = 0;
    Int16 previousBackdrop_ = 0;
};

}  // namespace noctivor::display
