// A drive's first password file: the framed screen, only the new-password
// phase, and a save that never replaces a file.
#include "dialogue_fixture.h"
#include "store/password_store.h"

namespace noctivor::testing {
namespace {

TEST_F(DialogueTest, AFirstPasswordAsksOnlyForTheNewOneAndSavesIt) {
    keyboard_.Type("dusk");
    keyboard_.keys.push_back(CharOf(13));
    EXPECT_EQ(Ending([&] { dialogue_.RunFirstPassword(); }), platform::services::ExitStatus::kSaved);

    EXPECT_EQ(RowText(11), "           ENTER NEW PASSWORD           ");
    EXPECT_EQ(RowText(14), "         *  *  *  *  _  _  _  _         ");
    EXPECT_EQ(screen_.Pixel(0, 0), 240) << "the framed screen stands behind the prompt";
    EXPECT_TRUE(keyboard_.keys.empty());
    EXPECT_EQ(dialogue_.StoredPassword(), "DUSK");
    EXPECT_EQ(dialogue_.WrongKeyCount(), Int16(0));
    // One painting: the arrangement after the tables and the one of the frame.
    EXPECT_EQ(random_.seeds, (std::vector<std::int32_t>{43200, 43200}));

    ByteString loaded;
    store::PasswordStore(files_, random_, DefaultPermutation()).LoadStoredPassword(loaded);
    EXPECT_EQ(loaded, "DUSK");
    // Byte for byte the file of some key row the save may choose.
    const std::string bytes = ReadFileBytes(drive_.File("DUSKVEIL.CFG"));
    int rows = 0;
    for (int row = 2; row <= 33; ++row) rows += bytes == PasswordFileBytes("DUSK", row) ? 1 : 0;
    EXPECT_EQ(rows, 1) << bytes;
}

TEST_F(DialogueTest, AFirstPasswordIsNotSavedOverAFileThatIsThere) {
    const std::string before = PasswordFileBytes("ABC", 12);
    WriteFileBytes(drive_.File("DUSKVEIL.CFG"), before);
    keyboard_.Type("new1");
    keyboard_.keys.push_back(CharOf(13));
    try {
        dialogue_.RunFirstPassword();
        FAIL() << "a first password was saved over the file there";
    } catch (const platform::services::FatalError& failure) {
        EXPECT_EQ(failure.message, "Permission denied");
    }
    EXPECT_TRUE(keyboard_.keys.empty()) << "the file was not read: the keys are the new password";
    EXPECT_EQ(ReadFileBytes(drive_.File("DUSKVEIL.CFG")), before);
    EXPECT_EQ(DirectoryEntries(drive_.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

}  // namespace
}  // namespace noctivor::testing
