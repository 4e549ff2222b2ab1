// Whole runs of two users on one drive C: (the tests run as root, the other
// user is "nobody"): a neighbour who may only read the folder and the file
// holds locks on both and the save goes through at once; a run of the file's
// owner holding the save's lock makes root's run say whose program it is; a
// killed run's leftover is cleared by its own user's next save, never by
// another user's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "platform/save/save_temporaries.h"
#include "support/child_process.h"
#include "support/program_driver.h"
#include "support/test_support.h"
#include "support/traced_program.h"

namespace noctivor {
namespace {

namespace fs = std::filesystem;
using testing::kNobody;
using testing::TracedRun;

const std::string kStoredFile = testing::PasswordFileBytes("ABC", 5);

class OtherUsersRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to run as two users";
    }
    std::string Target() const { return drive.File("DUSKVEIL.CFG"); }
    std::map<std::string, std::string> Environment() const {
        return {{"NOCTIVOR_DISPLAY", "headless"}, {"NOCTIVOR_DRIVE_C", drive.path().string()}};
    }
    // Makes the drive and its file nobody's own.
    void GiveTheDriveToNobody() {
        ASSERT_EQ(chown(drive.path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(Target().c_str(), kNobody, kNobody), 0);
    }
    testing::TempDir drive;
};

// A program of nobody's holding flock(2) on each path, opened for reading,
// until it is ended; started with setpriv and flock(1) as any user could.
class ReadersLocks {
public:
    ReadersLocks(const std::string& folder, const std::string& file) {
        ready_ = flag_.File("held");
        if (chown(flag_.path().c_str(), kNobody, kNobody) != 0) return;
        const std::string signal = "touch " + ready_ + " && exec sleep 60";
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "flock", "-x", "-n",
                   folder.c_str(), "flock", "-x", "-n", file.c_str(), "sh", "-c", signal.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ReadersLocks() {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    ReadersLocks(const ReadersLocks&) = delete;
    ReadersLocks& operator=(const ReadersLocks&) = delete;
    bool Held() const { return testing::AppearsWithinTenSeconds(ready_); }

private:
    testing::TempDir flag_;
    std::string ready_;
    pid_t pid_ = -1;
};

TEST_F(OtherUsersRunTest, ANeighbourWhoMayOnlyReadCannotStopTheSave) {
    testing::WriteFileBytes(Target(), kStoredFile);
    ASSERT_EQ(chmod(drive.path().c_str(), 0755), 0);  // as the default folder is made
    ASSERT_EQ(chmod(Target().c_str(), 0644), 0);
    const ReadersLocks neighbour(drive.path().string(), Target());
    ASSERT_TRUE(neighbour.Held());
    const auto start = std::chrono::steady_clock::now();
    const auto run = testing::RunProgram(Environment(), "ABCNEW\r");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the save waited for the neighbour";
    EXPECT_EQ(testing::StoredPasswordIn(drive.path().string()), "NEW");
    EXPECT_EQ(testing::DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(OtherUsersRunTest, RootsRunNamesTheUserWhoseRunHoldsTheLock) {
    if (!testing::StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
    testing::WriteFileBytes(Target(), kStoredFile);
    GiveTheDriveToNobody();
    // nobody's run holds the lock around its rename for 3 s.
    TracedRun owners(drive.path().string(), {"renameat:delay_enter=3000000"}, {}, kNobody);
    ASSERT_TRUE(owners.WaitsForKeys());
    owners.Type("ABCOWNER\r");
    ASSERT_TRUE(owners.HeldAt(SYS_renameat)) << owners.Errors();
    const pid_t holder = owners.ProgramPid();

    const auto roots = testing::RunProgram(Environment(), "ABCROOT\r");
    EXPECT_EQ(roots.status, 1);
    EXPECT_EQ(roots.out, "\nPermission denied in module NOCTIVOR at address 1F3A:0220\n");
    EXPECT_EQ(roots.err, "noctivor: " + Target() + ": a program of user nobody (process " + std::to_string(holder) +
                             ") holds it locked; nothing was saved, try again once it is done\n");

    EXPECT_EQ(owners.Wait(), 0) << owners.Errors();
    EXPECT_EQ(testing::StoredPasswordIn(drive.path().string()), "OWNER");
    struct stat saved {};
    ASSERT_EQ(stat(Target().c_str(), &saved), 0);
    EXPECT_EQ(saved.st_uid, kNobody);
    EXPECT_EQ(testing::DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(OtherUsersRunTest, AKilledRunsLeftoverIsClearedOnlyByItsOwnUser) {
    if (!testing::StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
    testing::WriteFileBytes(Target(), kStoredFile);
    GiveTheDriveToNobody();
    ASSERT_EQ(chmod(Target().c_str(), 0666), 0);  // a drive both may change
    pid_t killedPid = -1;
    {
        TracedRun killed(drive.path().string(), {"fsync:delay_enter=5000000:when=1"}, {}, kNobody);
        ASSERT_TRUE(killed.WaitsForKeys());
        killed.Type("ABCKILLED\r");
        ASSERT_TRUE(killed.HeldAt(SYS_fsync)) << killed.Errors();
        killedPid = killed.ProgramPid();
        ASSERT_GT(killedPid, 0);
        kill(killedPid, SIGKILL);
        EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
    }
    const std::string leftover = platform::save::TemporaryPrefixFor("DUSKVEIL.CFG") + std::to_string(killedPid) + "-0";
    ASSERT_EQ(testing::DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", leftover}));

    const auto roots = testing::RunProgram(Environment(), "ABCROOT\r");
    EXPECT_EQ(roots.status, 0) << roots.out << roots.err;
    EXPECT_EQ(testing::DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", leftover}))
        << "root's save removed nobody's file";

    TracedRun owners(drive.path().string(), {}, {}, kNobody);
    ASSERT_TRUE(owners.WaitsForKeys());
    owners.Type("ROOTOWNER\r");
    EXPECT_EQ(owners.Wait(), 0) << owners.Errors();
    EXPECT_EQ(testing::StoredPasswordIn(drive.path().string()), "OWNER");
    EXPECT_EQ(testing::DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

}  // namespace
}  // namespace noctivor
