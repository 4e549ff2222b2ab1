// Loading the password file through the real file service, from files as the
// tool writes them and as hand editing or damage leaves them.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos_files.h"
#include "store/password_store.h"
#include "store/store_fixture.h"
#include "support/fatal_failure.h"
#include "support/test_support.h"

namespace noctivor::store {
namespace {

using namespace std::string_literals;
using testing::StoreTestPermutation;

// A file's bytes and what loading it gives: the password, or "!" and the message.
struct LoadCase {
    const char* what;
    std::string bytes;
    std::string loaded;
};

class LoadStoredPasswordTest : public ::testing::Test {
protected:
    std::string Load(const std::string& bytes) {
        testing::WriteFileBytes(drive.File("DUSKVEIL.CFG"), bytes);
        return LoadExisting();
    }
    std::string LoadExisting() {
        platform::dos::DosFiles files{platform::dos::DriveMap(drive.path().string())};
        testing::ScriptedRandom random;
        PasswordStore store(files, random, StoreTestPermutation());
        ByteString result = "stale";
        const auto failure = testing::FailureOf([&] { store.LoadStoredPassword(result); });
        if (failure) return "!" + failure->message;
        EXPECT_EQ(store.StoredPassword(), result);
        // File number 1 is closed again: it opens without "File already open".
        EXPECT_EQ(testing::MessageOf([&] {
                      files.Open(kPasswordFileNumber, kPasswordFileName, platform::services::FileMode::kInput);
                  }),
                  "(returned)");
        return result;
    }
    void Check(const std::vector<LoadCase>& cases) {
        for (const LoadCase& c : cases) EXPECT_EQ(Load(c.bytes), c.loaded) << c.what;
    }

    testing::TempDir drive;
};

// KeyOffset is 53 ('5'); key row 3 (number 55) is 5376124, so its key digits
// are 53761245.
TEST_F(LoadStoredPasswordTest, UnscramblesWithTheKeyRowOfTheFirstLine) {
    Check({
        {"row 3", "55\r\n\xa5~\xcf\r\n", "ABC"},
        {"eight characters: the eighth uses the row's first digit again", "55\r\n\xa5~\xcf\xbcYn\x97\xac\r\n",
         "ABCDEFGH"},
        {"characters 9 onward are taken unchanged", "55\r\n\xa5~\xcf\xbcYn\x97\xacIJ\r\n", "ABCDEFGHIJ"},
        {"row 1 is read, though never written", "53\r\n\x91\xbaW\r\n", "ABC"},
        {"row 35 is read, though never written", "87\r\ni\xa6W\r\n", "ABC"},
        {"an unscrambled code of exactly 0 is a character", "55\r\nd\r\n", "\0"s},
        {"no end after the last line is needed", "55\r\n\xa5~\xcf", "ABC"},
        {"a code 26 after the lines is the end", "55\r\n\xa5~\xcf\r\n\x1a", "ABC"},
    });
}

TEST_F(LoadStoredPasswordTest, TakesTheTextUnchangedWhenNoKeyRowIsSelected) {
    Check({
        {"row index 35: start 246, past the text", "88\r\nXYZ\r\n", "XYZ"},
        {"row index 4680: start 32761, the last that fits", "4733\r\nXYZ\r\n", "XYZ"},
        // -32768 - 53 wraps to 32715; 7 * 32715 + 1 wraps to 32398.
        {"key number -32768: the row index wraps", "-32768\r\nXYZ\r\n", "XYZ"},
        // 7 * 32714 + 1 wraps to 32391.
        {"key number 32767", "32767\r\nXYZ\r\n", "XYZ"},
    });
}

TEST_F(LoadStoredPasswordTest, WrapsTheStartPositionInSixteenBits) {
    Check({
        // 7 * 28087 + 1 = 196610, which wraps to 2: the key is 6152372 and its 6.
        {"start wraps to position 2", "28140\r\n\xb9V\xa7\r\n", "ABC"},
        // 7 * 4681 + 1 = 32768 wraps to -32768.
        {"start wraps below 1", "4734\r\nXYZ\r\n", "!Illegal function call"},
        // 7 * -28087 + 1 = -196608 wraps to 0.
        {"start wraps to 0", "-28034\r\nXYZ\r\n", "!Illegal function call"},
    });
}

TEST_F(LoadStoredPasswordTest, ReadsHandEditedFilesByTheReadingRules) {
    Check({
        {"a number, a blank and text: the text is the password", "55 \xa5~\xcf\r\nJUNK\r\n", "ABC"},
        {"a comma ends the password", "55\r\n\xa5~\xcf,\xbcYn\r\n", "ABC"},
        {"blanks around the password are not part of it", "55\r\n   \xa5~\xcf   \r\n", "ABC"},
        {"a quoted password", "55\r\n\"\xa5~\xcf\"\r\n", "ABC"},
        {"blanks before the key number", "  55\r\n\xa5~\xcf\r\n", "ABC"},
        // Row 2 (26347512) and row 4 (15347621) tell the neighbours apart.
        {"54.5 rounds to the even 54, row 2", "54.5\r\ni\xba\x7f\r\n", "ABC"},
        {"55.5 rounds to the even 56, row 4", "55.5\r\nU\xa6\x7f\r\n", "ABC"},
        {"55.4 rounds to 55", "55.4\r\n\xa5~\xcf\r\n", "ABC"},
        {"a key number with an exponent", "5.5E1\r\n\xa5~\xcf\r\n", "ABC"},
        {"CR alone as the line end", "55\r\xa5~\xcf\r", "ABC"},
        {"LF-only line ends: both lines are one number item", "55\n\xa5~\xcf\n", "!Input past end of file"},
    });
}

TEST_F(LoadStoredPasswordTest, EndsTheRunWithTheMessageOfEachDamage) {
    Check({
        {"empty file", "", "!Input past end of file"},
        {"blanks only", "    ", "!Input past end of file"},
        {"only the first line", "55\r\n", "!Input past end of file"},
        {"empty second line", "55\r\n\r\n", "!Illegal function call"},
        {"second line of blanks", "55\r\n    \r\n", "!Illegal function call"},
        {"a code below 0", "55\r\n(\r\n", "!Illegal function call"},
        {"a code below 0 after good ones", "55\r\n\xa5~\x01\r\n", "!Illegal function call"},
        {"key number just below KeyOffset", "52\r\n\xa5~\xcf\r\n", "!Illegal function call"},
        {"first line no number: 0", "XY\r\n\xa5~\xcf\r\n", "!Illegal function call"},
        {"empty first line: 0", "\r\n\xa5~\xcf\r\n", "!Illegal function call"},
        {"key number above 32767", "40000\r\n\xa5~\xcf\r\n", "!Overflow"},
        {"key number below -32768", "-40000\r\n\xa5~\xcf\r\n", "!Overflow"},
    });
}

TEST_F(LoadStoredPasswordTest, ReportsAMissingFileAndLeavesEveryFileAsItWas) {
    EXPECT_EQ(LoadExisting(), "!File not found");
    EXPECT_TRUE(std::filesystem::is_empty(drive.path()));

    const std::string damaged = "55\r\n(\r\n";
    EXPECT_EQ(Load(damaged), "!Illegal function call");
    EXPECT_EQ(testing::ReadFileBytes(drive.File("DUSKVEIL.CFG")), damaged);
}

TEST_F(LoadStoredPasswordTest, FindsTheFileUnderAnotherCase) {
    testing::WriteFileBytes(drive.File("duskveil.cfg"), "55\r\n\xa5~\xcf\r\n");
    EXPECT_EQ(LoadExisting(), "ABC");
}

}  // namespace
}  // namespace noctivor::store
