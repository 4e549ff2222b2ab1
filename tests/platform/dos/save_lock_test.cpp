// The lock and the temporary files of saves: a save waits a moment for a lock
// another run holds and then gives up with "Permission denied"; each run has
// its own temporary file, so a name taken by anything (a directory, a file)
// never blocks a save; a temporary file a live run holds is never removed,
// one whose run is gone is cleared.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "save_fixture.h"

#include "platform/dos/directory_lock.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/save_temporaries.h"
#include "support/fatal_failure.h"
#include "support/test_support.h"

namespace noctivor::platform::dos {
namespace {

namespace fs = std::filesystem;
using testing::DirectoryEntries;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kPrefix = TemporaryPrefixFor("DUSKVEIL.CFG");

// Another open of a path holding flock(2) on it, as another run would.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        locked_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() {
        if (fd_ >= 0) close(fd_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

class SaveLockTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFileBytes(Target(), kOldBytes); }
    std::string Drive() const { return drive.path().string(); }
    std::string Target() const { return drive.File("DUSKVEIL.CFG"); }
    testing::TempDir drive;
};

TEST_F(SaveLockTest, GivesUpAfterAShortWaitWhileAnotherRunHoldsTheLock) {
    {
        const HeldLock other(Drive());
        ASSERT_TRUE(other.locked());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Save(Drive()), "Permission denied");
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(DirectoryLock::kWaitMilliseconds));
        EXPECT_EQ(ReadFileBytes(Target()), kOldBytes);
        EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
    }
    // Once the other run is gone, the lock goes with it.
    EXPECT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
}

TEST_F(SaveLockTest, SavesWhateverSquatsOnTemporaryNames) {
    // The fixed name of earlier versions and the first names this process
    // would pick, taken by a directory, a link and a fifo in turn.
    std::vector<std::string> squatters = {kPrefix + "save"};
    for (int i = 0; i < 5; ++i) squatters.push_back(kPrefix + std::to_string(getpid()) + "-" + std::to_string(i));
    for (std::size_t i = 0; i < squatters.size(); ++i) {
        const std::string path = drive.File(squatters[i]);
        if (i % 3 == 0) {
            fs::create_directory(path);
            WriteFileBytes(path + "/inside", "kept");
        } else if (i % 3 == 1) {
            fs::create_symlink("DUSKVEIL.CFG", path);
        } else {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
    }
    ASSERT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    std::set<std::string> expected(squatters.begin(), squatters.end());
    expected.insert("DUSKVEIL.CFG");
    EXPECT_EQ(DirectoryEntries(drive.path()), expected);  // none of them touched
    EXPECT_EQ(ReadFileBytes(drive.File(kPrefix + "save/inside")), "kept");
}

TEST_F(SaveLockTest, ClearsOnlyTheTemporaryFilesOfRunsThatAreGone) {
    const std::string held = drive.File(kPrefix + "4242-0");
    const std::string abandoned = drive.File(kPrefix + "4343-0");
    const std::string readOnly = drive.File(kPrefix + "4444-7");
    const std::string unrelated = drive.File(".DUSKVEIL.CFG.other");
    for (const std::string& path : {held, abandoned, readOnly, unrelated}) WriteFileBytes(path, "partial");
    chmod(readOnly.c_str(), 0444);

    const HeldLock liveRun(held);
    ASSERT_TRUE(liveRun.locked());
    ASSERT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    EXPECT_EQ(DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", fs::path(held).filename().string(),
                                                              fs::path(unrelated).filename().string()}));
    EXPECT_EQ(ReadFileBytes(held), "partial");
}

TEST_F(SaveLockTest, LeavesTheTemporaryFileOfALiveSaveInPlace) {
    // One run between its open and its close, another saving meanwhile.
    DosFiles first{DriveMap(Drive())};
    first.Open(1, kName, platform::services::FileMode::kOutput);
    first.WriteLine(1, "55");
    first.WriteLine(1, "FIRST");
    ASSERT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(DirectoryEntries(drive.path()).size(), 2u) << "the first run's temporary file was removed";
    first.Close(1);
    EXPECT_EQ(ReadFileBytes(Target()), "55\r\nFIRST\r\n");
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

}  // namespace
}  // namespace noctivor::platform::dos
