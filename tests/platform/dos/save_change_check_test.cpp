// A save of a file this run read is refused with "Permission denied" when the
// file is no longer the one read: another program's save, a symbolic link
// swapped in, a link pointed elsewhere, bytes changed in place. The file is
// left as the other party left it, and nothing is written anywhere else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/dos/dos_files.h"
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

class SaveChangeCheckTest : public ::testing::Test {
protected:
    std::string Target() const { return drive.File("DUSKVEIL.CFG"); }

    // Reads the file as the tool does, lets `meanwhile` act, then saves: the message.
    std::string LoadChangeAndSave(const std::function<void()>& meanwhile) {
        DosFiles files{DriveMap(drive.path().string())};
        files.Open(1, kName, platform::services::FileMode::kInput);
        files.ReadNumber(1);
        files.ReadText(1);
        files.Close(1);
        meanwhile();
        return testing::MessageOf([&] {
            files.Open(1, kName, platform::services::FileMode::kOutput);
            files.WriteLine(1, "55");
            files.WriteLine(1, "NEW");
            files.Close(1);
        });
    }

    testing::TempDir drive;
    testing::TempDir elsewhere;
};

TEST_F(SaveChangeCheckTest, RefusesAFileChangedSinceItWasRead) {
    const std::string victim = elsewhere.File("victim");
    struct Change {
        const char* what;
        std::function<void()> make;
        std::string leftAtTarget;  // what DUSKVEIL.CFG reads afterwards
    } changes[] = {
        {"another program's save renamed a new file over it",
         [&] {
             WriteFileBytes(drive.File("incoming"), kOtherBytes);
             fs::rename(drive.File("incoming"), Target());
         },
         kOtherBytes},
        {"a symbolic link to a file elsewhere swapped in",
         [&] {
             fs::remove(Target());
             fs::create_symlink(victim, Target());
         },
         "victim bytes"},
        {"bytes changed in place, same length",
         [&] {
             std::string bytes = kOldBytes;
             bytes[4] = 'X';
             WriteFileBytes(Target(), bytes);
         },
         "61\r\nXLD-PASSWORD\r\n"},
        {"bytes changed in place and the time set back",
         [&] {
             struct stat before {};
             stat(Target().c_str(), &before);
             WriteFileBytes(Target(), "61\r\nOLD-PASSWORX\r\n");
             const timespec times[2] = {before.st_atim, before.st_mtim};
             utimensat(AT_FDCWD, Target().c_str(), times, 0);
         },
         "61\r\nOLD-PASSWORX\r\n"},
        {"more bytes added at the end", [&] { WriteFileBytes(Target(), kOldBytes + "X"); }, kOldBytes + "X"},
    };
    for (const Change& change : changes) {
        fs::remove(Target());
        WriteFileBytes(Target(), kOldBytes);
        WriteFileBytes(victim, "victim bytes");
        EXPECT_EQ(LoadChangeAndSave(change.make), "Permission denied") << change.what;
        EXPECT_EQ(ReadFileBytes(Target()), change.leftAtTarget) << change.what;
        EXPECT_EQ(ReadFileBytes(victim), "victim bytes") << change.what;
        EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"}) << change.what;
        EXPECT_EQ(DirectoryEntries(elsewhere.path()), std::set<std::string>{"victim"}) << change.what;
    }

    // Removed since it was read: not created again.
    fs::remove(Target());
    WriteFileBytes(Target(), kOldBytes);
    EXPECT_EQ(LoadChangeAndSave([&] { fs::remove(Target()); }), "Permission denied");
    EXPECT_TRUE(fs::is_empty(drive.path()));
}

TEST_F(SaveChangeCheckTest, RefusesALinkThatNowLeadsElsewhere) {
    const std::string real = elsewhere.File("real.cfg");
    const std::string other = elsewhere.File("other.cfg");
    struct Change {
        const char* what;
        std::function<void()> make;
    } changes[] = {
        {"the link pointed at another file",
         [&] {
             fs::remove(Target());
             fs::create_symlink(other, Target());
         }},
        {"the link replaced by a plain file",
         [&] {
             fs::remove(Target());
             WriteFileBytes(Target(), kOldBytes);
         }},
        {"the file behind the link replaced",
         [&] {
             fs::remove(real);
             WriteFileBytes(real, kOldBytes);
         }},
    };
    for (const Change& change : changes) {
        fs::remove(Target());
        WriteFileBytes(real, kOldBytes);
        WriteFileBytes(other, kOtherBytes);
        fs::create_symlink(real, Target());
        EXPECT_EQ(LoadChangeAndSave(change.make), "Permission denied") << change.what;
        EXPECT_EQ(ReadFileBytes(real), kOldBytes) << change.what;
        EXPECT_EQ(ReadFileBytes(other), kOtherBytes) << change.what;
        EXPECT_EQ(DirectoryEntries(elsewhere.path()), (std::set<std::string>{"other.cfg", "real.cfg"})) << change.what;
    }
}

TEST_F(SaveChangeCheckTest, SavesAFileThatIsStillTheOneRead) {
    // A plain file, only looked at meanwhile.
    WriteFileBytes(Target(), kOldBytes);
    EXPECT_EQ(LoadChangeAndSave([&] { ReadFileBytes(Target()); }), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);

    // A file behind a link: the file it leads to is replaced, the link kept.
    const std::string real = elsewhere.File("real.cfg");
    fs::remove(Target());
    WriteFileBytes(real, kOldBytes);
    fs::create_symlink(real, Target());
    EXPECT_EQ(LoadChangeAndSave([] {}), kReturned);
    EXPECT_TRUE(fs::is_symlink(Target()));
    EXPECT_EQ(ReadFileBytes(real), kNewBytes);

    // A file much longer than the two items read.
    fs::remove(Target());
    WriteFileBytes(Target(), kOldBytes + std::string(200000, 'Z'));
    EXPECT_EQ(LoadChangeAndSave([] {}), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
}

}  // namespace
}  // namespace noctivor::platform::dos
