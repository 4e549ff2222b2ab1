#include "backends/terminal/pixels/kitty_picture.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "backends/terminal/pixels/indexed_png.h"

namespace noctivor::backends::terminal::pixels {
namespace {

// The protocol's largest chunk of base64 in one command.
constexpr std::size_t kChunk = 4096;

void AppendBase64(const unsigned char* data, std::size_t size, std::string& out) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned value = (unsigned{data[i]} << 16) | (unsigned{data[i + 1]} << 8) | data[i + 2];
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
        out += kAlphabet[(value >> 6) & 63];
        out += kAlphabet[value & 63];
    }
    if (i < size) {
        const unsigned value = (unsigned{data[i]} << 16) | (i + 1 < size ? unsigned{data[i + 1]} << 8 : 0u);
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(value >> 6) & 63] : '=';
        out += '=';
    }
}

// From this many pixels on, a picture goes as a PNG of its attributes (f=100),
// made in time that grows with its distinct rows, not its pixels; below it
// (a star's patch), the palette a PNG carries would outweigh the picture,
// and its colours go deflated.
constexpr std::size_t kPngFromPixels = 65536;

// Rows [firstRow, endRow) as 24-bit colours, deflated; empty when zlib fails.
std::string DeflatedColours(const IndexedPicture& picture, int firstRow, int endRow, const PaletteColours& colours) {
    const int height = endRow - firstRow;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(height) * 3);
    unsigned char* to = rgb.data();
    for (int y = firstRow; y < endRow; ++y) {
        const std::uint8_t* row = picture.Row(y);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t colour = colours[row[x]];
            *to++ = static_cast<unsigned char>(colour >> 16);
            *to++ = static_cast<unsigned char>(colour >> 8);
            *to++ = static_cast<unsigned char>(colour);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
    std::string packed(packedSize, '\0');
    // Level 6: the picture's long runs pack about as small as at 9, much sooner.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()),
                  6) != Z_OK)
        return {};
    packed.resize(packedSize);
    return packed;
}

}  // namespace

void EncodeKitty(const IndexedPicture& picture, int firstRow, int endRow, const PaletteColours& colours,
                 const KittyPlacement& placement, std::string& out) {
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, picture.height);
    if (picture.width <= 0 || endRow <= firstRow) return;
    const int height = endRow - firstRow;
    const bool png = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(height) >= kPngFromPixels;
    const std::string packed =
        png ? IndexedPng(picture, firstRow, endRow, colours) : DeflatedColours(picture, firstRow, endRow, colours);
    if (packed.empty()) return;
    std::string data;
    data.reserve((packed.size() + 2) / 3 * 4);
    AppendBase64(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), data);

    std::string keys = std::string(png ? "a=T,f=100" : "a=T,f=24,o=z") + ",q=2,C=1,s=" + std::to_string(picture.width) +
                       ",v=" + std::to_string(height) + ",i=" + std::to_string(placement.imageId);
    if (placement.cellOffsetX > 0) keys += ",X=" + std::to_string(placement.cellOffsetX);
    if (placement.cellOffsetY > 0) keys += ",Y=" + std::to_string(placement.cellOffsetY);
    if (placement.layer != 0) keys += ",z=" + std::to_string(placement.layer);
    for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
        const bool more = at + kChunk < data.size();
        out += "\x1b_G";
        if (at == 0) {
            out += keys;
            out += ',';
        }
        out += more ? "m=1;" : "m=0;";
        out.append(data, at, kChunk);
        out += "\x1b\\";
    }
}

std::string KittyDelete(int imageId) { return "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(imageId) + "\x1b\\"; }

std::string KittyDeleteAll() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

}  // namespace noctivor::backends::terminal::pixels
