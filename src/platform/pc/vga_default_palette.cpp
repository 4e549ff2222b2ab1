#include "platform/pc/vga_default_palette.h"

namespace noctivor::platform::pc {
namespace {

struct Rgb {
    int r, g, b;
};

// One run of 24 hues round the colour wheel, from blue through red, yellow and
// green back towards blue, between a low and a high component level. The BIOS
// table is nine such runs: three saturations at each of three intensities.
void AddHueRun(std::array<PackedColour, 256>& palette, int& next, const int (&levels)[5]) {
    const int lo = levels[0], hi = levels[4];
    const int up[4] = {levels[1], levels[2], levels[3], hi};
    const int down[4] = {levels[3], levels[2], levels[1], lo};
    Rgb hues[24];
    int n = 0;
    hues[n++] = {lo, lo, hi};
    for (int v : up) hues[n++] = {v, lo, hi};                   // blue -> magenta
    for (int v : down) hues[n++] = {hi, lo, v};                 // magenta -> red
    for (int v : up) hues[n++] = {hi, v, lo};                   // red -> yellow
    for (int v : down) hues[n++] = {v, hi, lo};                 // yellow -> green
    for (int v : up) hues[n++] = {lo, hi, v};                   // green -> cyan
    for (int i = 0; i < 3; ++i) hues[n++] = {lo, down[i], hi};  // cyan -> blue
    for (const Rgb& c : hues) palette[static_cast<std::size_t>(next++)] = PackedColour::FromComponents(c.b, c.g, c.r);
}

std::array<PackedColour, 256> MakePalette() {
    std::array<PackedColour, 256> palette{};
    // Entries 0-15: the sixteen EGA colours.
    static constexpr Rgb kEga[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                     {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    int next = 0;
    for (const Rgb& c : kEga) palette[static_cast<std::size_t>(next++)] = PackedColour::FromComponents(c.b, c.g, c.r);
    // Entries 16-31: a grey scale.
    static constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int g : kGreys) palette[static_cast<std::size_t>(next++)] = PackedColour::FromComponents(g, g, g);
    // Entries 32-247: the hue runs; 248-255 stay black.
    static constexpr int kRuns[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    for (const auto& run : kRuns) AddHueRun(palette, next, run);
    return palette;
}

}  // namespace

const std::array<PackedColour, 256>& VgaDefaultPalette() {
    static const std::array<PackedColour, 256> palette = MakePalette();
    return palette;
}

}  // namespace noctivor::platform::pc
