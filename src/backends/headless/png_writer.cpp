#include "backends/headless/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/pc/vga_screen.h"
#include "shared/quoted_text.h"

namespace noctivor::backends::headless {

std::string WriteIndexedPng(const std::string& path, int width, int height, const std::uint8_t* pixels,
                            const std::array<PackedColour, 256>& palette) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return Quoted(path) + ": " + std::strerror(errno);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return Quoted(path) + ": libpng could not start";
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    std::array<png_color, 256> colours{};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Quoted(path) + ": libpng failed to write";
    }
    png_init_io(png, file.get());
    // zlib's fastest level: a third of the time of its default for a file a
    // third larger. A smaller match table (memory level 4 of 9) costs a few
    // bytes and keeps zlib's state small enough to be reused from the heap
    // rather than mapped afresh for every picture. The same screen still
    // makes the same bytes.
    png_set_compression_level(png, 1);
    png_set_compression_mem_level(png, 4);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i].red = Expand6To8(palette[i].red());
        colours[i].green = Expand6To8(palette[i].green());
        colours[i].blue = Expand6To8(palette[i].blue());
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(pixels + static_cast<std::ptrdiff_t>(y) * width);
    }
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file.release()) != 0) return Quoted(path) + ": " + std::strerror(errno);
    return {};
}

std::string WriteScreenPng(const std::string& path, const platform::pc::VgaScreen& screen) {
    return WriteIndexedPng(path, platform::pc::VgaScreen::kWidth, platform::pc::VgaScreen::kHeight,
                           screen.pixels().data(), screen.palette());
}

}  // namespace noctivor::backends::headless
