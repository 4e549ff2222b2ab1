#include "platform/pc/vga_default_palette.h"

#include <gtest/gtest.h>

namespace noctivor::platform::pc {
namespace {

struct Rgb {
    int r, g, b;
};

TEST(VgaDefaultPalette, HoldsTheBiosColoursAtKnownEntries) {
    const auto& palette = VgaDefaultPalette();
    struct Case {
        int entry;
        Rgb colour;
    } cases[] = {
        {0, {0, 0, 0}},      {1, {0, 0, 42}},    {6, {42, 21, 0}},   {7, {42, 42, 42}},  {13, {63, 21, 63}},
        {15, {63, 63, 63}},  {16, {0, 0, 0}},    {23, {24, 24, 24}}, {31, {63, 63, 63}}, {32, {0, 0, 63}},
        {36, {63, 0, 63}},   {40, {63, 0, 0}},   {44, {63, 63, 0}},  {48, {0, 63, 0}},   {52, {0, 63, 63}},
        {55, {0, 16, 63}},   {56, {31, 31, 63}}, {80, {45, 45, 63}}, {104, {0, 0, 28}},  {176, {0, 0, 16}},
        {247, {11, 12, 16}}, {248, {0, 0, 0}},   {255, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const PackedColour colour = palette[static_cast<std::size_t>(c.entry)];
        EXPECT_EQ(colour.red(), c.colour.r) << "entry " << c.entry;
        EXPECT_EQ(colour.green(), c.colour.g) << "entry " << c.entry;
        EXPECT_EQ(colour.blue(), c.colour.b) << "entry " << c.entry;
    }
}

TEST(VgaDefaultPalette, EveryEntryIsASixBitColour) {
    for (const PackedColour& colour : VgaDefaultPalette()) EXPECT_TRUE(colour.IsValid());
}

}  // namespace
}  // namespace noctivor::platform::pc
