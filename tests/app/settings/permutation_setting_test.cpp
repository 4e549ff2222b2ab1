// The PermutationText setting as the program and the page read it.
#include "app/settings/permutation_setting.h"

#include <gtest/gtest.h>

#include "shared/default_permutation_text.h"

namespace noctivor::app::settings {
namespace {

TEST(PermutationSettingTest, NothingIsTheShippedTextAndARefusalIsTheLineThatIsPrinted) {
    std::string other = kDefaultPermutationText;
    std::swap(other[0], other[1]);  // row 1 stays a permutation, and unlike the others
    struct Case {
        const char* name;
        std::optional<std::string> setting;
        std::string text;     // the text read, "" when refused
        std::string refusal;  // the line printed, "" when accepted
    } cases[] = {
        {"unset", std::nullopt, kDefaultPermutationText, ""},
        {"another text", other, other, ""},
        {"set but empty", "", "", "noctivor: PermutationText refused: "},
        {"one digit short", std::string(kDefaultPermutationText).substr(1), "", "noctivor: PermutationText refused: "},
    };
    for (const Case& c : cases) {
        std::string refusal = "left over";
        const auto permutation = ReadPermutationText(c.setting, refusal);
        if (c.text.empty()) {
            EXPECT_FALSE(permutation) << c.name;
            EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << c.name << ": " << refusal;
            // The line goes on with what the text's check said is wrong.
            std::string problem;
            PermutationText::Parse(c.setting.value_or(""), problem);
            EXPECT_EQ(refusal, c.refusal + problem) << c.name;
        } else {
            ASSERT_TRUE(permutation) << c.name << ": " << refusal;
            EXPECT_EQ(permutation->text(), c.text) << c.name;
            EXPECT_EQ(refusal, "") << c.name;
        }
    }
}

}  // namespace
}  // namespace noctivor::app::settings
