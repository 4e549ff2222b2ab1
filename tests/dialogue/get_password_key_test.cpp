#include "dialogue/key_rules.h"
#include "dialogue_fixture.h"

namespace noctivor::testing {
namespace {

using dialogue::kRejectedKey;

const ByteString kExtendedUp = CharOf(0) + CharOf(72);

TEST_F(DialogueTest, VerifyModeTakesOnlyTheExpectedCharacterInEitherCase) {
    struct Case {
        ByteString key;
        bool correct;
    } cases[] = {
        {"D", true},         {"d", true},  {"E", false},       {CharOf(13), false},  {CharOf(8), false},
        {CharOf(27), false}, {" ", false}, {CharOf(3), false}, {kExtendedUp, false}, {"DU", false},
    };
    for (const Case& c : cases) {
        // A fresh dialogue for each key, so that no case reaches the fifth wrong key.
        dialogue::PasswordDialogue fresh(services_, DefaultPermutation());
        screen_.MoveTextCursor(14, 10);
        keyboard_.keys = {c.key};
        const ByteString result = fresh.GetPasswordKey("DUSK", 1);
        if (c.correct) {
            EXPECT_EQ(result, "D");
            EXPECT_EQ(screen_.cursorColumn(), 13) << "a star and two blanks were echoed";
            EXPECT_EQ(screen_.Cell(14, 10).code, '*');
        } else {
            EXPECT_EQ(result, kRejectedKey);
            EXPECT_EQ(screen_.cursorColumn(), 10) << "a wrong key shows nothing";
            EXPECT_EQ(fresh.WrongKeyCount(), 1);
        }
    }
}

TEST_F(DialogueTest, VerifyModeWaitsThroughEmptyPolls) {
    keyboard_.keys = {"", "", "u"};
    EXPECT_EQ(dialogue_.GetPasswordKey("DUSK", 2), "U");
    EXPECT_EQ(keyboard_.polls, 3);
}

TEST_F(DialogueTest, NewModeTakesCodes40To90AfterUpperCasingForEveryCode) {
    for (int code = 1; code < 256; ++code) {
        const int upper = (code >= 97 && code <= 122) ? code - 32 : code;
        screen_.MoveTextCursor(14, 10);
        keyboard_.keys = {CharOf(static_cast<std::uint8_t>(code))};
        const ByteString result = dialogue_.GetPasswordKey("ignored", 0);
        if (code == 8 || code == 13) {
            EXPECT_EQ(result, CharOf(static_cast<std::uint8_t>(code))) << code;
            EXPECT_EQ(screen_.cursorColumn(), 10) << code;
        } else if (upper >= 40 && upper <= 90) {
            EXPECT_EQ(result, CharOf(static_cast<std::uint8_t>(upper))) << code;
            EXPECT_EQ(screen_.Cell(14, 10).code, '*') << "the key itself is never shown: " << code;
            EXPECT_EQ(screen_.cursorColumn(), 13) << code;
        } else {
            EXPECT_EQ(result, kRejectedKey) << code;
            EXPECT_EQ(screen_.cursorColumn(), 10) << code;
        }
    }
    EXPECT_EQ(dialogue_.WrongKeyCount(), 0) << "new mode counts no wrong keys";
}

TEST_F(DialogueTest, NewModeRefusesEveryExtendedKey) {
    for (int scan = 0; scan < 256; ++scan) {
        keyboard_.keys = {CharOf(0) + CharOf(static_cast<std::uint8_t>(scan))};
        EXPECT_EQ(dialogue_.GetPasswordKey("", 0), kRejectedKey) << scan;
    }
}

TEST(KeyRules, ExpectedCharacterIsEmptyBeyondTheEnd) {
    EXPECT_EQ(dialogue::ExpectedCharacter("ABC", 1), "A");
    EXPECT_EQ(dialogue::ExpectedCharacter("ABC", 3), "C");
    EXPECT_EQ(dialogue::ExpectedCharacter("ABC", 4), "");
}

}  // namespace
}  // namespace noctivor::testing
