#include "backends/window/picture_layout.h"

#include <gtest/gtest.h>

namespace noctivor::backends::window {
namespace {

struct LayoutCase {
    int outputWidth, outputHeight;
    PictureLayout expected;
};

class PictureLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PictureLayoutTest, FillsTheLargestWhole4To3PictureCentred) {
    const LayoutCase& c = GetParam();
    const PictureLayout got = LayOutPicture(c.outputWidth, c.outputHeight);
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
    EXPECT_EQ(got.factor, c.expected.factor);
    // The picture is made at the rectangle's size, or larger where it must shrink.
    EXPECT_GE(320 * got.factor, got.width);
    EXPECT_GE(240 * got.factor, got.height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureLayoutTest,
    ::testing::Values(
        // exactly 4:3 at whole factors
        LayoutCase{320, 240, {0, 0, 320, 240, 1}}, LayoutCase{640, 480, {0, 0, 640, 480, 2}},
        LayoutCase{960, 720, {0, 0, 960, 720, 3}}, LayoutCase{1600, 1200, {0, 0, 1600, 1200, 5}},
        // wide and tall windows: bars at the sides or above and below, the factor from the tighter side
        LayoutCase{1920, 1080, {320, 60, 1280, 960, 4}}, LayoutCase{1000, 1000, {20, 140, 960, 720, 3}},
        LayoutCase{959, 719, {159, 119, 640, 480, 2}},
        // smaller than one 4:3 picture: the shape is kept, the smallest picture shrunk
        LayoutCase{200, 100, {33, 0, 133, 100, 1}}, LayoutCase{160, 400, {0, 140, 160, 120, 1}},
        // a minimised window has no room at all
        LayoutCase{0, 0, {0, 0, 0, 0, 1}}));

}  // namespace
}  // namespace noctivor::backends::window
