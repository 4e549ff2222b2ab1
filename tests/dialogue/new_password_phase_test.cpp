#include "dialogue_fixture.h"

namespace noctivor::testing {
namespace {

const ByteString kEnter = CharOf(13);
const ByteString kBackspace = CharOf(8);

TEST_F(DialogueTest, EnterEndsTheEntryOnlyAfterThreeCharacters) {
    keyboard_.keys = {kEnter, "a", kEnter, "b", kEnter, "c", kEnter, "Z"};
    dialogue_.NewPasswordPhase();
    EXPECT_EQ(dialogue_.TypedText(), "ABC") << "small letters are taken as their capitals";
    EXPECT_EQ(keyboard_.keys.size(), 1u);
    EXPECT_EQ(RowText(11), "           ENTER NEW PASSWORD           ");
    EXPECT_EQ(RowText(14), "         *  *  *  _  _  _  _  _         ");
}

TEST_F(DialogueTest, TheEighthCharacterEndsTheEntryAtOnce) {
    keyboard_.Type("12345678X");
    dialogue_.NewPasswordPhase();
    EXPECT_EQ(dialogue_.TypedText(), "12345678");
    EXPECT_EQ(keyboard_.keys.size(), 1u) << "no Enter is read after the eighth character";
    EXPECT_EQ(RowText(14), "         *  *  *  *  *  *  *  *         ");
}

TEST_F(DialogueTest, RefusedKeysShowNothingAndDoNotCount) {
    keyboard_.keys = {
        " ", "!", "[", "]", "`",   "~", CharOf(27), CharOf(3), CharOf(0) + CharOf(59), CharOf(0) + CharOf(75),
        "(", "?", "@", "z", kEnter};
    dialogue_.NewPasswordPhase();
    EXPECT_EQ(dialogue_.TypedText(), "(?@Z");
    EXPECT_EQ(RowText(14), "         *  *  *  *  _  _  _  _         ");
}

TEST_F(DialogueTest, BackspaceDropsTheWholeAttemptAndWritesThePromptAgain) {
    keyboard_.keys = {"A", "B", "C", "D", "E", "F", "G", kBackspace, "X", "Y", "Z", kEnter};
    dialogue_.NewPasswordPhase();
    EXPECT_EQ(dialogue_.TypedText(), "XYZ");
    // The slot pattern covers the seven echoes of the dropped attempt.
    EXPECT_EQ(RowText(14), "         *  *  *  _  _  _  _  _         ");
}

TEST_F(DialogueTest, BackspaceAfterNothingStartsAgainToo) {
    keyboard_.keys = {kBackspace, kBackspace, "Q", "R", "S", "T", kEnter};
    dialogue_.NewPasswordPhase();
    EXPECT_EQ(dialogue_.TypedText(), "QRST");
}

}  // namespace
}  // namespace noctivor::testing
