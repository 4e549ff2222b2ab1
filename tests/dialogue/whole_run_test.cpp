#include "dialogue_fixture.h"
#include "store/password_store.h"

namespace noctivor::testing {
namespace {

TEST_F(DialogueTest, AWholeRunChecksTheOldPasswordAndSavesTheNewOne) {
    WriteFileBytes(drive_.File("DUSKVEIL.CFG"), PasswordFileBytes("DUSK", 12));
    keyboard_.Type("duskabc");
    keyboard_.keys.push_back(CharOf(13));
    EXPECT_EQ(Ending([&] { dialogue_.Run(); }), platform::services::ExitStatus::kSaved);

    // The second painting wiped the first prompt; the new one stands on it.
    EXPECT_EQ(RowText(11), "           ENTER NEW PASSWORD           ");
    EXPECT_EQ(RowText(14), "         *  *  *  _  _  _  _  _         ");
    EXPECT_EQ(dialogue_.StoredPassword(), "ABC");

    ByteString loaded;
    store::PasswordStore(files_, random_, DefaultPermutation()).LoadStoredPassword(loaded);
    EXPECT_EQ(loaded, "ABC");
    // Three arrangements (one after the tables, one for each painting) re-seed from the clock.
    EXPECT_EQ(random_.seeds, (std::vector<std::int32_t>{43200, 43200, 43200}));
}

TEST_F(DialogueTest, FiveWrongKeysEndTheRunWithTheFileUntouched) {
    const std::string before = PasswordFileBytes("DUSK", 12);
    WriteFileBytes(drive_.File("DUSKVEIL.CFG"), before);
    keyboard_.Type("dxxxxxu");
    EXPECT_EQ(Ending([&] { dialogue_.Run(); }), platform::services::ExitStatus::kTooManyWrongKeys);
    EXPECT_EQ(ReadFileBytes(drive_.File("DUSKVEIL.CFG")), before);
    EXPECT_EQ(keyboard_.keys.size(), 1u);
}

TEST_F(DialogueTest, AMissingFileFailsAfterTheFrameIsPainted) {
    keyboard_.Type("dusk");
    try {
        dialogue_.Run();
        FAIL() << "the run went on without a password file";
    } catch (const platform::services::FatalError& failure) {
        EXPECT_EQ(failure.message, "File not found");
    }
    EXPECT_EQ(keyboard_.polls, 0);
    EXPECT_EQ(screen_.Pixel(0, 0), 240) << "the framed screen was painted first";
}

}  // namespace
}  // namespace noctivor::testing
