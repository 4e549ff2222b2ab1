// A first password file is saved only where none stands: anything found at
// the name, in any letter case, when the file is opened or by the time it is
// renamed into place, refuses the save with "Permission denied" and is left
// as it is, with no temporary file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/services/failure_places.h"
#include "save_fixture.h"
#include "support/fatal_failure.h"
#include "support/test_support.h"

namespace noctivor::platform::dos {
namespace {

namespace fs = std::filesystem;
using testing::DirectoryEntries;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kOtherBytes = "57\r\nOTHER\r\n";

class FirstFileSaveTest : public ::testing::Test {
protected:
    // Opens for a first file, lets `meanwhile` act after the lines are
    // written, then closes: the failure, if any.
    std::optional<services::FatalError> SaveFirst(const std::function<void()>& meanwhile = [] {}) {
        DosFiles files{DriveMap(drive.path().string())};
        return testing::FailureOf([&] {
            files.Open(1, kName, services::FileMode::kCreateNew);
            files.WriteLine(1, "55");
            files.WriteLine(1, "NEW");
            meanwhile();
            files.Close(1);
        });
    }

    testing::TempDir drive;
    testing::TempDir elsewhere;
};

TEST_F(FirstFileSaveTest, MakesTheFileWhereNoneStands) {
    EXPECT_EQ(SaveFirst(), std::nullopt);
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), kNewBytes);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
    struct stat info {};
    ASSERT_EQ(stat(drive.File("DUSKVEIL.CFG").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(FirstFileSaveTest, RefusesWhateverStandsAtTheNameAlready) {
    struct Present {
        const char* what;
        std::string entry;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a password file", "DUSKVEIL.CFG", [](const std::string& at) { WriteFileBytes(at, kOtherBytes); }},
        {"the file in small letters", "duskveil.cfg", [](const std::string& at) { WriteFileBytes(at, kOtherBytes); }},
        {"an empty file", "DUSKVEIL.CFG", [](const std::string& at) { WriteFileBytes(at, ""); }},
        {"a link that leads nowhere", "DUSKVEIL.CFG",
         [&](const std::string& at) { fs::create_symlink(elsewhere.File("missing"), at); }},
        {"a folder", "Duskveil.Cfg", [](const std::string& at) { fs::create_directory(at); }},
    };
    for (const Present& present : cases) {
        for (const auto& entry : fs::directory_iterator(drive.path())) fs::remove_all(entry.path());
        const std::string at = drive.File(present.entry);
        present.make(at);
        const auto failure = SaveFirst();
        ASSERT_TRUE(failure) << present.what;
        EXPECT_EQ(failure->message, "Permission denied") << present.what;
        EXPECT_EQ(failure->place, services::kPlaceOpenWrite) << present.what;
        EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{present.entry}) << present.what;
        if (fs::is_regular_file(at)) {
            EXPECT_NE(ReadFileBytes(at), kNewBytes) << present.what;
        }
    }
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(FirstFileSaveTest, RefusesAFileThatAppearedBeforeTheRename) {
    for (const char* spelling : {"DUSKVEIL.CFG", "duskveil.cfg", "DuskVeil.CFG"}) {
        for (const auto& entry : fs::directory_iterator(drive.path())) fs::remove_all(entry.path());
        const std::string other = drive.File(spelling);
        const auto failure = SaveFirst([&] { WriteFileBytes(other, kOtherBytes); });
        ASSERT_TRUE(failure) << spelling;
        EXPECT_EQ(failure->message, "Permission denied") << spelling;
        EXPECT_EQ(failure->place, services::kPlaceClose) << spelling;
        ASSERT_TRUE(failure->detail) << spelling;
        ASSERT_TRUE(failure->detail->refusal) << spelling;
        EXPECT_EQ(failure->detail->refusal->kind, services::SaveRefusal::Kind::kAppearedMeanwhile) << spelling;
        EXPECT_FALSE(failure->detail->refusal->inDiskImage) << spelling;
        EXPECT_EQ(failure->detail->hostPath, drive.File("DUSKVEIL.CFG")) << spelling;
        EXPECT_EQ(ReadFileBytes(other), kOtherBytes) << spelling;
        EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{spelling}) << spelling;
    }
}

}  // namespace
}  // namespace noctivor::platform::dos
