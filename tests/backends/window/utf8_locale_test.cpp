#include "backends/window/utf8_locale.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <string>

namespace noctivor::backends::window {
namespace {

TEST(Utf8LocaleTest, KnowsTheNamesOfTheUtf8CodeSet) {
    for (const char* name : {"UTF-8", "utf8", "UTF8", "utf-8"}) EXPECT_TRUE(IsUtf8CodeSet(name)) << name;
    for (const char* name : {"ANSI_X3.4-1968", "ISO-8859-1", "", "UTF-16"}) EXPECT_FALSE(IsUtf8CodeSet(name)) << name;
}

TEST(Utf8LocaleTest, AsciiTitleKeepsAsciiAndMarksTheRest) {
    EXPECT_EQ(AsciiTitle("noctivor \u2014 C: is ~/dos/c \u2014 Ctrl+F9 quits"),
              "noctivor - C: is ~/dos/c - Ctrl+F9 quits");
    EXPECT_EQ(AsciiTitle("C: is ~/Spiele/\u00c4ltere"), "C: is ~/Spiele/?ltere");
    EXPECT_EQ(AsciiTitle("a\xff"
                         "b"),
              "a?b");  // a byte that is no UTF-8
}

TEST(Utf8LocaleTest, SetsAUtf8CharacterTypeAndGivesTheOldOneBack) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    {
        const Utf8CharacterType locale;
        ASSERT_TRUE(locale.active());  // C.UTF-8 is part of the C library
        EXPECT_TRUE(IsUtf8CodeSet(nl_langinfo(CODESET)));
    }
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

}  // namespace
}  // namespace noctivor::backends::window
