// The framed screen as a real headless run shows it in its screenshots.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "support/png_reader.h"
#include "support/test_support.h"

namespace noctivor::testing {
namespace {

// A screenshot as the file stores it, refused unless it is an 8-bit indexed
// picture of 256 colours: the attributes and the palette, untouched.
PngPicture ReadIndexedPng(const std::string& path) {
    PngPicture picture = ReadPng(path);
    if (!picture.problem.empty()) throw std::runtime_error(picture.problem);
    if (picture.colourType != PNG_COLOR_TYPE_PALETTE || picture.bitDepth != 8 || picture.palette.size() != 256) {
        throw std::runtime_error(path + " is not an indexed picture of 256 colours");
    }
    return picture;
}

int FrameAttribute(int x, int y) {
    const int d = std::min({x, y, 320 - x, 200 - y});
    return d <= 57 ? 240 - d : 0;
}

// The pixels of text rows 11 and 14, columns 10 to 31: where prompts and echoes stand.
bool InTextCells(int x, int y) { return x >= 72 && x < 256 && ((y >= 80 && y < 88) || (y >= 104 && y < 112)); }

bool SameRows(const PngPicture& a, const PngPicture& b, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (a.At(x, y) != b.At(x, y)) return false;
        }
    }
    return true;
}

class HeadlessScreenshotsTest : public ::testing::Test {
protected:
    void Run(const std::string& keys) {
        WriteFileBytes(drive_.File("DUSKVEIL.CFG"), PasswordFileBytes("DUSK", 12));
        std::filesystem::create_directory(shots_.path() / "shots");
        result_ = RunProgram({{"NOCTIVOR_DISPLAY", "headless"},
                              {"NOCTIVOR_DRIVE_C", drive_.path().string()},
                              {"NOCTIVOR_SCREENSHOTS", shots_.File("shots")}},
                             keys);
    }
    PngPicture Shot(int number) const {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.png", number);
        return ReadIndexedPng((shots_.path() / "shots" / name).string());
    }
    // Frame pixels everywhere, the text colour only where text stands.
    static void ExpectFramedScreen(const PngPicture& shot, const std::string& which) {
        ASSERT_EQ(shot.width, 320u);
        ASSERT_EQ(shot.height, 200u);
        int wrong = 0, text = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int pixel = shot.At(x, y);
                if (pixel == 15 && InTextCells(x, y)) {
                    ++text;
                } else if (pixel != FrameAttribute(x, y) && ++wrong <= 5) {
                    ADD_FAILURE() << which << ": pixel (" << x << ", " << y << ") holds " << pixel;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << which;
        EXPECT_GT(text, 0) << which << " shows no prompt";
        // Panel and text: one family, dark (20 of 63, 81 of 255) and brightest.
        const auto& panelChannels = shot.palette[0];
        const auto& inkChannels = shot.palette[15];
        bool any = false;
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_TRUE((inkChannels[c] == 255 && panelChannels[c] == 81) ||
                        (inkChannels[c] == 0 && panelChannels[c] == 0))
                << which << ": channel " << c << " holds " << int{inkChannels[c]} << " and " << int{panelChannels[c]};
            any |= inkChannels[c] == 255;
        }
        EXPECT_TRUE(any) << which;
    }

    TempDir drive_;
    TempDir shots_;
    ProgramResult result_;
};

TEST_F(HeadlessScreenshotsTest, BothPromptsStandOnAFinishedFrameTheSecondInNewColours) {
    Run("DUSKAB");  // the input ends while the third new character is awaited
    EXPECT_EQ(result_.status, 3) << result_.err;

    const PngPicture verify = Shot(1), stars = Shot(4), fresh = Shot(5), typed = Shot(7);
    ExpectFramedScreen(verify, "the verify screen");
    ExpectFramedScreen(stars, "the verify screen with three stars");
    ExpectFramedScreen(fresh, "the new-password screen");
    ExpectFramedScreen(typed, "the new-password screen with two stars");

    EXPECT_TRUE(SameRows(verify, stars, 80, 88)) << "the prompt stays while keys are typed";
    EXPECT_FALSE(SameRows(verify, stars, 104, 112)) << "the stars show";
    // The second painting wiped the first prompt and its stars: the slot row
    // is the bare slot pattern again, under a different prompt.
    EXPECT_TRUE(SameRows(verify, fresh, 104, 112));
    EXPECT_FALSE(SameRows(verify, fresh, 80, 88));
    EXPECT_FALSE(SameRows(fresh, typed, 104, 112));

    // A new arrangement permutes all seven ramps; the three drawn blocks alone may
    // keep their ramps (a row ending in 5, 6, 7 leaves them), the whole never does,
    // since the shipped rows hold no identity permutation.
    for (int row = 1; row <= PermutationText::kRows; ++row) {
        ASSERT_NE(DefaultPermutation().Mid(7 * (row - 1) + 1, 7), "1234567") << "row " << row;
    }
    bool recoloured = false;
    for (int entry = 101; entry <= 240; ++entry) {
        const auto index = static_cast<std::size_t>(entry);
        recoloured |= stars.palette[index] != fresh.palette[index];
    }
    EXPECT_TRUE(recoloured) << "the ramps keep their places after the second painting";
}

// Pictures are a by-product: when they cannot be written the change still
// goes through, and the note after the run says once why they stopped (as
// every note, not with --quiet).
TEST(HeadlessScreenshotsNoteTest, ScreenshotsThatCannotBeWrittenAreNotedOnceAfterTheRun) {
    for (const bool quiet : {false, true}) {
        TempDir drive;
        WriteFileBytes(drive.File("DUSKVEIL.CFG"), PasswordFileBytes("DUSK", 12));
        const std::string missing = drive.File("no-such-folder");
        std::vector<std::string> arguments;
        if (quiet) arguments.push_back("--quiet");
        const ProgramResult result = RunProgram({{"NOCTIVOR_DISPLAY", "headless"},
                                                 {"NOCTIVOR_DRIVE_C", drive.path().string()},
                                                 {"NOCTIVOR_SCREENSHOTS", missing}},
                                                "duskab1\r", arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(StoredPasswordIn(drive.path().string()), ByteString("AB1"));
        EXPECT_EQ(result.err, quiet ? ""
                                    : "noctivor: screenshots stopped: " + missing +
                                          "/0001.png: No such file or "
                                          "directory\n");
    }
}

}  // namespace
}  // namespace noctivor::testing
