#include <string>
#include <vector>

#include "dialogue_fixture.h"

namespace noctivor::testing {
namespace {

TEST_F(DialogueTest, VerifyPhaseShowsThePromptAndOneStarPerCorrectKey) {
    dialogue_.SetStoredPassword("DUSK");
    keyboard_.Type("dXuskQQ");  // X is wrong; the phase ends at K and leaves QQ unread
    EXPECT_EQ(Ending([&] { dialogue_.VerifyPhase(); }), platform::services::ExitStatus::kSaved);
    EXPECT_EQ(RowText(11), "         ENTER CURRENT PASSWORD         ");
    EXPECT_EQ(RowText(14), "         *  *  *  *  _  _  _  _         ");
    EXPECT_EQ(dialogue_.TypedText(), "DUSK");
    EXPECT_EQ(dialogue_.WrongKeyCount(), 1);
    EXPECT_EQ(keyboard_.keys.size(), 2u) << "no Enter is needed after the last character";
}

TEST_F(DialogueTest, WrongKeysCountTogetherAcrossThePhase) {
    dialogue_.SetStoredPassword("DUSK");
    // Four wrong keys spread over three positions, then a fifth ends the run.
    keyboard_.keys = {"X", "D", "Y", "Z", "U", CharOf(13), "S", CharOf(0) + CharOf(59), "K"};
    EXPECT_EQ(Ending([&] { dialogue_.VerifyPhase(); }), platform::services::ExitStatus::kTooManyWrongKeys);
    EXPECT_EQ(dialogue_.WrongKeyCount(), 5);
    EXPECT_EQ(keyboard_.keys.size(), 1u) << "the run ends at once, at the fifth wrong key";
    EXPECT_EQ(RowText(14), "         *  *  *  _  _  _  _  _         ");
}

TEST_F(DialogueTest, EnterBeforeTheLastCharacterCountsAsWrong) {
    dialogue_.SetStoredPassword("ABC");
    keyboard_.keys = {"A", "B", CharOf(13), "C"};
    dialogue_.VerifyPhase();
    EXPECT_EQ(dialogue_.WrongKeyCount(), 1);
}

TEST_F(DialogueTest, StarsOfALongPasswordRunOnAndWrapToTheNextRow) {
    dialogue_.SetStoredPassword("ABCDEFGHIJKLMN");  // 14 characters, as a hand-made file may hold
    keyboard_.Type("abcdefghijklmn");
    dialogue_.VerifyPhase();
    // Echoes stand at columns 10, 13, ..., 37; the 11th needs three columns where one is
    // left, so it starts the next row at column 1.
    EXPECT_EQ(RowText(14), "         *  *  *  *  *  *  *  *  *  *   ");
    EXPECT_EQ(RowText(15).substr(0, 12), "*  *  *  *  ");
    EXPECT_EQ(screen_.cursorRow(), 15);
    EXPECT_EQ(screen_.cursorColumn(), 13);
}

// Only a hand-made file can hold a password with a character of code 0 or 1, and
// no key gets past it: the key of code 1 matches, shows its star, but is then taken
// for the rejected key and not kept; a key whose first byte is 0 is an extended key
// (wrong). The run stands still at that character until five wrong keys end it, as before.
struct UntypableCase {
    int code;
    std::vector<ByteString> keys;  // the run must end at the last one
    std::string slots;             // the row of echoes then
};
void PrintTo(const UntypableCase& c, std::ostream* out) { *out << "Code" << c.code; }

class UntypablePasswordTest : public DialogueTest, public ::testing::WithParamInterface<UntypableCase> {};

TEST_P(UntypablePasswordTest, CanOnlyEndInFiveWrongKeys) {
    dialogue_.SetStoredPassword("A" + CharOf(static_cast<std::uint8_t>(GetParam().code)) + "B");
    keyboard_.keys = {GetParam().keys.begin(), GetParam().keys.end()};
    keyboard_.keys.push_back("B");  // never read
    EXPECT_EQ(Ending([&] { dialogue_.VerifyPhase(); }), platform::services::ExitStatus::kTooManyWrongKeys);
    EXPECT_EQ(dialogue_.WrongKeyCount(), 5);
    EXPECT_EQ(dialogue_.TypedText(), "A");
    EXPECT_EQ(keyboard_.keys.size(), 1u);
    EXPECT_EQ(RowText(14), GetParam().slots);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, UntypablePasswordTest,
    ::testing::Values(UntypableCase{1,
                                    {"A", CharOf(1), CharOf(1), CharOf(1), "B", "B", "B", "B", "B"},
                                    "         *  *  *  *  _  _  _  _         "},
                      UntypableCase{0,
                                    {"A", CharOf(0) + CharOf(59), CharOf(0) + CharOf(59), "B", "B", "B"},
                                    "         *  _  _  _  _  _  _  _         "}));

}  // namespace
}  // namespace noctivor::testing
