#include "shared/permutation_text.h"

#include <gtest/gtest.h>

#include "shared/default_permutation_text.h"

namespace noctivor {
namespace {

TEST(PermutationText, TheShippedValueIsValid) {
    std::string problem;
    const auto text = PermutationText::Parse(kDefaultPermutationText, problem);
    ASSERT_TRUE(text) << problem;
    EXPECT_EQ(text->Mid(1, 7), std::string(kDefaultPermutationText).substr(0, 7));
    EXPECT_EQ(text->Mid(239, 7), std::string(kDefaultPermutationText).substr(238, 7));
    EXPECT_EQ(text->Mid(243, 7).size(), 3u);  // as many as remain
    EXPECT_EQ(text->Mid(246, 7), "");
}

TEST(PermutationText, RefusesMalformedValuesSayingWhatIsWrong) {
    const std::string good = kDefaultPermutationText;
    std::string repeated = good;
    repeated.replace(7, 7, good.substr(0, 7));
    std::string notPermutation = good;
    notPermutation.replace(0, 7, "1123456");
    std::string eight = good;
    eight[20] = '8';
    struct Case {
        std::string text, mentions;
    } cases[] = {
        {"", "found 0"},     {good.substr(0, 244), "found 244"}, {good + "1", "found 246"},
        {repeated, "row 2"}, {notPermutation, "row 1"},          {eight, "row 3"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(PermutationText::Parse(c.text, problem));
        EXPECT_NE(problem.find(c.mentions), std::string::npos) << problem;
    }
}

}  // namespace
}  // namespace noctivor
