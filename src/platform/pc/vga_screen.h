// The 320 x 200 screen with a 256-entry palette, kept in memory: what every
// backend shows, and what tests read pixels from. A screen that nothing will
// show (a headless run taking no screenshots) may keep no pixels: every call
// is checked and every text cell kept as before, and its pixels read black.
#pragma once

#include <array>
#include <cstdint>

#include "platform/services/screen.h"

namespace noctivor::platform::pc {

class VgaScreen : public services::Screen {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    static constexpr int kTextRows = 25;
    static constexpr int kTextColumns = 40;
    static constexpr int kCell = 8;
    static constexpr int kTextAttribute = 15;
    static constexpr int kTextBackground = 0;

    // A text cell as the text service last wrote it; `code` is meaningful only
    // while `isText` holds, that is until a shape draws over the cell.
    struct TextCell {
        bool isText = false;
        std::uint8_t code = 0;
    };

    enum class Pixels { kKept, kNotKept };
    explicit VgaScreen(Pixels pixels = Pixels::kKept);
    VgaScreen(const VgaScreen&) = delete;
    VgaScreen& operator=(const VgaScreen&) = delete;

    void EnterGraphicsMode() override;
    void SetPaletteEntry(int attribute, PackedColour colour) override;
    void DrawLine(int x1, int y1, int x2, int y2, int attribute) override;
    void DrawBox(int x1, int y1, int x2, int y2, int attribute) override;
    void FillBox(int x1, int y1, int x2, int y2, int attribute) override;
    void MoveTextCursor(int row, int column) override;
    void WriteText(const ByteString& text, bool lineEnd) override;
    // Text as the DOS console writes it at the text position: each '\n' ends a line.
    void WriteConsoleText(const ByteString& text);
    void RestoreMode() override;

    bool inGraphicsMode() const { return inGraphicsMode_; }
    using PixelArray = std::array<std::uint8_t, kWidth * kHeight>;
    bool keepsPixels() const { return !kMayKeepNoPixels || keepsPixels_; }
    std::uint8_t Pixel(int x, int y) const { return pixels()[Index(x, y)]; }
    const PixelArray& pixels() const;
    PackedColour Palette(int attribute) const { return palette_[static_cast<std::size_t>(attribute)]; }
    const std::array<PackedColour, 256>& palette() const { return palette_; }
    const TextCell& Cell(int row, int column) const;  // 1-based, as the text position
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }

    // Counters that grow with every change, so a backend can tell whether there
    // is anything new to show without comparing whole pictures.
    std::uint64_t pixelVersion() const { return pixelVersion_; }
    std::uint64_t paletteVersion() const { return paletteVersion_; }

private:
    static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y * kWidth + x); }
    void Plot(int x, int y, int attribute);
    void HorizontalRun(int x1, int x2, int y, int attribute);
    void PutCharacter(std::uint8_t code);
    void NewLine();
    void ScrollUp();
    static void CheckAttribute(int attribute);

    // The web page always shows its pixels: there the checks fold away.
#ifdef __EMSCRIPTEN__
    static constexpr bool kMayKeepNoPixels = false;
#else
    static constexpr bool kMayKeepNoPixels = true;
#endif
    bool keepsPixels_;
    // Written only when kept: 64000 bytes zeroed are 16 pages touched.
    PixelArray pixels_;
    std::array<PackedColour, 256> palette_{};
    std::array<TextCell, kTextRows * kTextColumns> cells_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool inGraphicsMode_ = false;
    std::uint64_t pixelVersion_ = 0;
    std::uint64_t paletteVersion_ = 0;
};

}  // namespace noctivor::platform::pc
