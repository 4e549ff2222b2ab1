// Saving the new password: the exact bytes, the key rows it may choose, and
// reading back what was written.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/dos/dos_files.h"
#include "store/password_store.h"
#include "store/store_fixture.h"
#include "support/fatal_failure.h"
#include "support/test_support.h"

namespace noctivor::store {
namespace {

using testing::MemoryFiles;
using testing::ScriptedRandom;
using testing::StoreTestPermutation;

constexpr int kKeyOffset = 53;  // '5', the test text's fourth character

double DrawForRowIndex(int b) { return ScriptedRandom::For(b, 33, 2); }

// Every password of the dense sample: each length 3 to 8, and at every
// position every code from 40 to 90.
std::vector<std::string> SamplePasswords() {
    std::vector<std::string> passwords;
    for (std::size_t length = 3; length <= 8; ++length) {
        for (std::size_t shift = 0; shift < 51; ++shift) {
            std::string password;
            for (std::size_t i = 0; i < length; ++i) password.push_back(static_cast<char>(40 + (shift + 7 * i) % 51));
            passwords.push_back(password);
        }
    }
    return passwords;
}

TEST(SaveNewPassword, WritesTwoCarriageReturnLineFeedLinesExactly) {
    testing::TempDir drive;
    platform::dos::DosFiles files{platform::dos::DriveMap(drive.path().string())};
    ScriptedRandom random;
    random.script = {DrawForRowIndex(2)};
    PasswordStore store(files, random, StoreTestPermutation());

    store.SaveNewPassword("ABCDEFGH");

    // Row 3 is 5376124; the eighth character is raised by 20 x 5 like the first.
    const std::string written = testing::ReadFileBytes(drive.File("DUSKVEIL.CFG"));
    EXPECT_EQ(written, "55\r\n\xa5~\xcf\xbcYn\x97\xac\r\n");
    EXPECT_EQ(written.size(), 8u + 6u);
    EXPECT_EQ(store.StoredPassword(), "ABCDEFGH");
    EXPECT_EQ(random.draws, 1);
    // File number 1 is left closed.
    EXPECT_EQ(testing::MessageOf(
                  [&] { files.Open(kPasswordFileNumber, kPasswordFileName, platform::services::FileMode::kInput); }),
              "(returned)");
}

TEST(SaveNewPassword, ReplacesTheWholeOldContentOrCreatesTheFile) {
    testing::TempDir drive;
    const std::string path = drive.File("DUSKVEIL.CFG");
    platform::dos::DosFiles files{platform::dos::DriveMap(drive.path().string())};
    ScriptedRandom random;
    random.script = {DrawForRowIndex(33), DrawForRowIndex(2)};
    PasswordStore store(files, random, StoreTestPermutation());

    store.SaveNewPassword("XYZ");  // the file is missing: created
    EXPECT_EQ(testing::ReadFileBytes(path), "86\r\n\xe4\x95n\r\n");

    testing::WriteFileBytes(path, "55\r\n" + std::string(5000, 'Q') + "\r\nmore lines\r\n");
    store.SaveNewPassword("ABC");
    EXPECT_EQ(testing::ReadFileBytes(path), "55\r\n\xa5~\xcf\r\n");
}

TEST(SaveNewPassword, ChoosesOnlyKeyRowsThreeToThirtyFour) {
    MemoryFiles files;
    ScriptedRandom random;
    PasswordStore store(files, random, StoreTestPermutation());
    auto keyNumberFor = [&](double u) {
        random.script = {u};
        store.SaveNewPassword("ABC");
        return std::stoi(files.disk.at(kPasswordFileName));
    };

    EXPECT_EQ(keyNumberFor(0.0), kKeyOffset + 2);
    EXPECT_EQ(keyNumberFor(std::nextafter(1.0, 0.0)), kKeyOffset + 33);
    std::set<int> rowIndexes;
    for (int step = 0; step < 3200; ++step) rowIndexes.insert(keyNumberFor(step / 3200.0) - kKeyOffset);
    EXPECT_EQ(rowIndexes.size(), 32u);
    EXPECT_EQ(*rowIndexes.begin(), 2);
    EXPECT_EQ(*rowIndexes.rbegin(), 33);
    EXPECT_EQ(files.numbersUsed, std::set<int>{kPasswordFileNumber});
}

TEST(SaveNewPassword, ReadsBackEveryPasswordUnderEveryKeyRow) {
    MemoryFiles files;
    ScriptedRandom random;
    PasswordStore saver(files, random, StoreTestPermutation());
    PasswordStore loader(files, random, StoreTestPermutation());
    const std::vector<std::string> passwords = SamplePasswords();

    for (int b = 2; b <= 33; ++b) {
        for (const std::string& password : passwords) {
            random.script = {DrawForRowIndex(b)};
            saver.SaveNewPassword(password);
            ASSERT_FALSE(files.AnyOpen());

            const std::string& bytes = files.disk.at(kPasswordFileName);
            const std::string firstLine = std::to_string(kKeyOffset + b) + "\r\n";
            ASSERT_EQ(bytes.size(), password.size() + 6) << "row index " << b << " " << password;
            ASSERT_EQ(bytes.substr(0, 4), firstLine);
            ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
            for (std::size_t i = 4; i < bytes.size() - 2; ++i) {
                const int code = static_cast<unsigned char>(bytes[i]);
                ASSERT_TRUE(code >= 60 && code <= 230) << "row index " << b << " " << password;
            }

            ByteString loaded;
            loader.LoadStoredPassword(loaded);
            ASSERT_EQ(loaded, password) << "row index " << b;
            ASSERT_FALSE(files.AnyOpen());
        }
    }
}

TEST(SaveNewPassword, WritesFilesThatTheFileServiceReadsBackForEveryKeyRow) {
    testing::TempDir drive;
    platform::dos::DosFiles files{platform::dos::DriveMap(drive.path().string())};
    ScriptedRandom random;
    PasswordStore store(files, random, StoreTestPermutation());
    const std::vector<std::string> passwords = SamplePasswords();

    for (int b = 2; b <= 33; ++b) {
        const std::string& password = passwords[static_cast<std::size_t>(b * 9) % passwords.size()];
        random.script = {DrawForRowIndex(b)};
        store.SaveNewPassword(password);
        ByteString loaded;
        PasswordStore reader(files, random, StoreTestPermutation());
        reader.LoadStoredPassword(loaded);
        EXPECT_EQ(loaded, password) << "row index " << b;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.path()), {}), 1);
}

}  // namespace
}  // namespace noctivor::store
