#include "display/colour_tables.h"

namespace noctivor::display {

void FamilyColour(ColourFamily family, Int16 level, PackedColour& colour) {
    const int l = level.value();
    int blue = 0, green = 0, red = 0;
    switch (family.value()) {
        case 1:
            blue = green = l;
            break;
        case 2:
            green = red = l;
            break;
        case 3:
            red = l;
            break;
        case 4:
            blue = red = l;
            break;
        case 5:
            blue = l;
            break;
        case 6:
            green = l;
            break;
        case 7:
            blue = green = red = l;
            break;
        default:
            break;
    }
    colour = PackedColour::FromComponents(blue, green, red);
}

void FillPermutationTable(const PermutationText& text, PermutationTableType& table) {
    for (int row = 1; row <= PermutationText::kRows; ++row) {
        for (int column = 1; column <= PermutationText::kColumns; ++column) {
            table[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                Int16(static_cast<std::int16_t>(text.Digit(row, column)));
        }
    }
}

}  // namespace noctivor::display
