#include <gtest/gtest.h>

#include "shared/byte_string.h"
#include "shared/int16.h"
#include "shared/packed_colour.h"

namespace noctivor {
namespace {

TEST(Int16, WrapsLikeTheOriginal) {
    EXPECT_EQ(Int16(32767) + Int16(1), Int16(-32768));
    EXPECT_EQ(Int16(-32768) - Int16(1), Int16(32767));
    EXPECT_EQ(Int16(7) * Int16(4700) + Int16(1), Int16(-32635));  // 32901 wraps round
    EXPECT_EQ(Int16::Wrapping(65536 + 5), Int16(5));
    EXPECT_LT(Int16(-1), Int16(0));  // comparisons stay signed
}

TEST(ByteString, TextOrderIsByUnsignedCodeWithTheShorterFirst) {
    EXPECT_TRUE(TextLess("A", "\x80"));  // 128 sorts after 65, not before it
    EXPECT_TRUE(TextLess("\x01", "\xff"));
    EXPECT_TRUE(TextLess("AB", "ABC"));
    EXPECT_FALSE(TextLess("ABC", "AB"));
    EXPECT_FALSE(TextLess("AB", "AB"));
    EXPECT_TRUE(TextLess("", std::string(1, '\0')));
    EXPECT_NE(ByteString("A"), ByteString("A\0", 2));  // equal only with the same length
}

TEST(ByteString, UpperCasingChangesOnlySmallLettersForEveryCode) {
    for (int code = 0; code < 256; ++code) {
        const int expected = (code >= 'a' && code <= 'z') ? code - 32 : code;
        EXPECT_EQ(UpperCode(static_cast<std::uint8_t>(code)), expected) << "code " << code;
        EXPECT_EQ(UpperCase(CharOf(static_cast<std::uint8_t>(code))), CharOf(static_cast<std::uint8_t>(expected)));
    }
}

TEST(PackedColour, PacksBlueGreenRedAndRefusesBitsOutsideTheFields) {
    const PackedColour colour = PackedColour::FromComponents(1, 2, 3);
    EXPECT_EQ(colour.value, 65536 + 512 + 3);
    EXPECT_EQ(colour.blue(), 1);
    EXPECT_EQ(colour.green(), 2);
    EXPECT_EQ(colour.red(), 3);
    EXPECT_TRUE(PackedColour::FromComponents(63, 63, 63).IsValid());
    EXPECT_FALSE(PackedColour{64}.IsValid());
    EXPECT_FALSE(PackedColour{1 << 24}.IsValid());
    EXPECT_FALSE(PackedColour{-1}.IsValid());
    EXPECT_EQ(Expand6To8(63), 255);
    EXPECT_EQ(Expand6To8(0), 0);
    EXPECT_EQ(Expand6To8(32), 130);
}

}  // namespace
}  // namespace noctivor
