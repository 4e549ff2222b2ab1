// The terminal's sixel encoder against libsixel's on the same picture: a
// headless screenshot (an indexed PNG) scaled nearest-neighbour to each size
// given, encoded by both in turn, libsixel handed the palette itself (its own
// quantiser would choose other colours) and no dithering. Prints, for each
// size: WIDTHxHEIGHT, then the bytes and the median milliseconds of ours, then
// those of libsixel.
// Usage: sixel_encoders SCREENSHOT.png ROUNDS WIDTHxHEIGHT...
#include <png.h>
#include <sixel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/terminal/pixels/indexed_picture.h"
#include "backends/terminal/pixels/pixel_writer.h"
#include "backends/terminal/pixels/sixel_picture.h"
#include "platform/pc/vga_screen.h"

namespace {

using noctivor::backends::terminal::pixels::EncodeSixel;
using noctivor::backends::terminal::pixels::IndexedPicture;
using noctivor::backends::terminal::pixels::PaletteColours;
using noctivor::platform::pc::VgaScreen;

bool LoadScreen(const char* path, VgaScreen& screen) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    if (image.width != VgaScreen::kWidth || image.height != VgaScreen::kHeight) return false;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    std::vector<png_byte> colourMap(PNG_IMAGE_COLORMAP_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, colourMap.data())) return false;
    screen.EnterGraphicsMode();
    for (unsigned entry = 0; entry < image.colormap_entries; ++entry) {
        // The screenshot's 8-bit colours are 6-bit levels widened: the top six bits give them back.
        const png_byte* rgb = &colourMap[entry * 3];
        screen.SetPaletteEntry(static_cast<int>(entry),
                               noctivor::PackedColour::FromComponents(rgb[0] >> 2, rgb[1] >> 2, rgb[2] >> 2));
    }
    for (int y = 0; y < VgaScreen::kHeight; ++y) {
        for (int x = 0; x < VgaScreen::kWidth; ++x) {
            screen.DrawLine(x, y, x, y, pixels[static_cast<std::size_t>(y * VgaScreen::kWidth + x)]);
        }
    }
    return true;
}

int AppendBytes(char* data, int size, void* out) {
    static_cast<std::string*>(out)->append(data, static_cast<std::size_t>(size));
    return size;
}

// libsixel's encoding of the indexed picture, the palette given as it is.
// `whole`: the picture's attributes, every row stored, as libsixel takes them.
std::string EncodeWithLibsixel(const IndexedPicture& picture, const std::vector<unsigned char>& whole,
                               const PaletteColours& colours) {
    std::string out;
    sixel_output_t* output = nullptr;
    sixel_dither_t* dither = nullptr;
    if (SIXEL_FAILED(sixel_output_new(&output, AppendBytes, &out, nullptr))) return {};
    if (SIXEL_FAILED(sixel_dither_new(&dither, 256, nullptr))) return {};
    unsigned char palette[256 * 3];
    for (std::size_t entry = 0; entry < 256; ++entry) {
        palette[entry * 3] = static_cast<unsigned char>(colours[entry] >> 16);
        palette[entry * 3 + 1] = static_cast<unsigned char>(colours[entry] >> 8);
        palette[entry * 3 + 2] = static_cast<unsigned char>(colours[entry]);
    }
    sixel_dither_set_palette(dither, palette);
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    sixel_dither_set_diffusion_type(dither, SIXEL_DIFFUSE_NONE);
    std::vector<unsigned char> pixels(whole);
    sixel_encode(pixels.data(), picture.width, picture.height, 1, dither, output);
    sixel_dither_unref(dither);
    sixel_output_unref(output);
    return out;
}

template <typename Encode>
double TimeMs(Encode encode) {
    const auto start = std::chrono::steady_clock::now();
    encode();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: sixel_encoders SCREENSHOT.png ROUNDS WIDTHxHEIGHT...\n");
        return 2;
    }
    VgaScreen screen;
    if (!LoadScreen(argv[1], screen)) {
        std::fprintf(stderr, "sixel_encoders: %s is not a 320 x 200 PNG\n", argv[1]);
        return 1;
    }
    const int rounds = std::max(1, std::atoi(argv[2]));
    const PaletteColours colours = noctivor::backends::terminal::pixels::ColoursOf(screen);
    for (int size = 3; size < argc; ++size) {
        int width = 0, height = 0;
        if (std::sscanf(argv[size], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return 2;
        const IndexedPicture picture = noctivor::backends::terminal::pixels::ScaleIndexed(screen, width, height);
        std::vector<unsigned char> whole;
        for (int y = 0; y < picture.height; ++y) whole.insert(whole.end(), picture.Row(y), picture.Row(y) + width);
        std::string ours, theirs;
        // Interleaved: each round of one encoder is followed by one of the other.
        std::vector<double> ourTimes, theirTimes;
        for (int round = 0; round < rounds; ++round) {
            ourTimes.push_back(TimeMs([&] {
                ours.clear();
                EncodeSixel(picture, 0, picture.height, colours, ours);
            }));
            theirTimes.push_back(TimeMs([&] { theirs = EncodeWithLibsixel(picture, whole, colours); }));
        }
        std::printf("%dx%d %zu %.3f %zu %.3f\n", width, height, ours.size(), Median(ourTimes), theirs.size(),
                    Median(theirTimes));
    }
    return 0;
}
