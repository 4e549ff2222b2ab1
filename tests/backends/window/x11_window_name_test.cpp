#include "backends/window/x11_window_name.h"

#include <gtest/gtest.h>

namespace noctivor::backends::window {
namespace {

TEST(AsciiTitleTest, KeepsAsciiAndMarksTheRest) {
    EXPECT_EQ(AsciiTitle("noctivor \u2014 C: is ~/dos/c \u2014 Ctrl+F9 quits"),
              "noctivor - C: is ~/dos/c - Ctrl+F9 quits");
    EXPECT_EQ(AsciiTitle("C: is ~/Spiele/\u00c4ltere \u2013 x"), "C: is ~/Spiele/?ltere - x");
    EXPECT_EQ(AsciiTitle("a\xff"
                         "b"),
              "a?b");  // a byte that is no UTF-8
}

}  // namespace
}  // namespace noctivor::backends::window
