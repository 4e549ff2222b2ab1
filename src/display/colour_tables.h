// The colour families, the palette table and the permutation table the
// framed screen is drawn from.
#pragma once

#include <array>

#include "shared/int16.h"
#include "shared/packed_colour.h"
#include "shared/permutation_text.h"

namespace noctivor::display {

// 1 blue+green, 2 green+red, 3 red, 4 blue+red, 5 blue, 6 green, 7 grey.
using ColourFamily = Int16;

// The colour of a family at a level from 0 to 63 (callers pass families 1..7).
void FamilyColour(ColourFamily family, Int16 level, PackedColour& colour);

// PaletteTable: 256 colours indexed by palette entry; level rows at 51-57,
// 61-67, 71-77, 81-87, 91-97 and seven twenty-shade ramps at 101-240.
using PaletteTableType = std::array<PackedColour, 256>;

// PermutationTable: 35 rows x 7 columns, both counted from 1 (index 0 unused).
using PermutationTableType = std::array<std::array<Int16, 8>, 36>;

void FillPermutationTable(const PermutationText& text, PermutationTableType& table);

}  // namespace noctivor::display
