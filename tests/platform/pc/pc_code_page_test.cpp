#include "platform/pc/pc_code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace noctivor::platform::pc {
namespace {

// The C library's own converter of code page 437 is the independent reference.
char32_t ReferenceCharacterOf(unsigned char byte) {
    iconv_t converter = iconv_open("UTF-32LE", "CP437");
    if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = 4;
    const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1)) return 0;
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(PcCodePageTest, EveryUpperHalfByteComesFromItsCharacter) {
    if (ReferenceCharacterOf(0x82) == 0) GTEST_SKIP() << "the C library has no CP437 converter here";
    for (int byte = 128; byte < 256; ++byte) {
        const char32_t character = ReferenceCharacterOf(static_cast<unsigned char>(byte));
        ASSERT_NE(character, 0u) << byte;
        EXPECT_EQ(PcCodeOf(character), std::optional<std::uint8_t>(static_cast<std::uint8_t>(byte))) << byte;
    }
}

TEST(PcCodePageTest, PrintableAsciiIsItselfAndControlCharactersAreNoText) {
    EXPECT_EQ(PcCodeOf(U' '), 32);
    EXPECT_EQ(PcCodeOf(U'a'), 97);
    EXPECT_EQ(PcCodeOf(U'~'), 126);
    EXPECT_EQ(PcCodeOf(U'\r'), std::nullopt);
    EXPECT_EQ(PcCodeOf(0x7F), std::nullopt);
    EXPECT_EQ(PcCodeOf(U'€'), std::nullopt);  // not in the code page
}

TEST(PcCodePageTest, TextBecomesOneKeyPerCharacterSkippingWhatHasNoByte) {
    using Keys = std::vector<ByteString>;
    EXPECT_EQ(PcKeysOfText("a"), Keys{"a"});
    EXPECT_EQ(PcKeysOfText("\xC3\xA9"), Keys{CharOf(130)});  // é
    EXPECT_EQ(PcKeysOfText("x\xE2\x82\xAC"
                           "\xC3\x9F"),
              (Keys{"x", CharOf(225)}));  // x € ß
    EXPECT_EQ(PcKeysOfText("\xC3"
                           "b"),
              Keys{"b"});                                 // a broken sequence
    EXPECT_EQ(PcKeysOfText("\xF0\x9F\x98\x80"), Keys{});  // an emoji
}

}  // namespace
}  // namespace noctivor::platform::pc
