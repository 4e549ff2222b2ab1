// Screenshots: the same screen always makes the same file, byte for byte, and
// the file reads back as the screen's attributes and palette.
#include "backends/headless/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include "platform/pc/vga_screen.h"
#include "support/png_reader.h"
#include "support/test_support.h"

namespace noctivor::testing {
namespace {

class PngWriterTest : public ::testing::Test {
protected:
    PngWriterTest() {
        screen_.EnterGraphicsMode();
        for (int y = 0; y < 200; ++y) screen_.DrawLine(0, y, 319, y, (y * 7) % 256);
        for (int d = 0; d < 58; ++d) screen_.DrawBox(d, d, 319 - d, 199 - d, 240 - d);
        screen_.MoveTextCursor(11, 10);
        screen_.WriteText("ENTER CURRENT PASSWORD", false);
        screen_.SetPaletteEntry(101, PackedColour::FromComponents(1, 2, 3));
    }
    std::string Write(const std::string& name) {
        const std::string path = dir_.File(name);
        EXPECT_EQ(backends::headless::WriteScreenPng(path, screen_), "");
        return ReadFileBytes(path);
    }

    TempDir dir_;
    platform::pc::VgaScreen screen_;
};

TEST_F(PngWriterTest, TheSameScreenMakesTheSameBytesAndAChangeMakesOthers) {
    const std::string first = Write("a.png");
    EXPECT_EQ(Write("b.png"), first);
    screen_.DrawLine(3, 150, 3, 150, 1);  // one pixel
    const std::string pixelChanged = Write("c.png");
    EXPECT_NE(pixelChanged, first);
    EXPECT_EQ(Write("d.png"), pixelChanged);
    screen_.SetPaletteEntry(0, PackedColour::FromComponents(63, 0, 0));
    EXPECT_NE(Write("e.png"), pixelChanged);
}

TEST_F(PngWriterTest, TheFileReadsBackAsTheAttributesAndThePalette) {
    Write("a.png");
    const PngPicture picture = ReadPng(dir_.File("a.png"));
    ASSERT_EQ(picture.problem, "");
    EXPECT_EQ(picture.bitDepth, 8);
    EXPECT_EQ(picture.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(picture.pixels.size(), screen_.pixels().size());
    EXPECT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.end(), screen_.pixels().begin()));
    ASSERT_EQ(picture.palette.size(), 256u);
    for (int entry = 0; entry < 256; ++entry) {
        const PackedColour colour = screen_.Palette(entry);
        EXPECT_EQ(picture.palette[static_cast<std::size_t>(entry)],
                  (std::array<std::uint8_t, 3>{Expand6To8(colour.red()), Expand6To8(colour.green()),
                                               Expand6To8(colour.blue())}))
            << "entry " << entry;
    }
}

TEST_F(PngWriterTest, AFolderThatCannotBeWrittenIsReportedNotFatal) {
    const std::string problem = backends::headless::WriteScreenPng(dir_.File("missing/a.png"), screen_);
    EXPECT_NE(problem.find("missing/a.png"), std::string::npos) << problem;
}

}  // namespace
}  // namespace noctivor::testing
