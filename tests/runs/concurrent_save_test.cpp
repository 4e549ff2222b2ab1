// Runs of the real program saving one password file at once, made to overlap
// at each step of the save by holding one of them at a chosen system call:
// exactly one run saves and says so, every other says "Permission denied",
// and the file is always whole, holding the winner's password.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/traced_program.h"

namespace noctivor {
namespace {

namespace fs = std::filesystem;
using testing::TracedRun;

const std::string kStoredFile = testing::PasswordFileBytes("ABC", 5);
// Refused when the lock is asked for at the open (0220) or for the rename (0260).
const std::regex kDenied("\nPermission denied in module NOCTIVOR at address 1F3A:02[26]0\n");

class ConcurrentSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
        testing::WriteFileBytes(drive.File("DUSKVEIL.CFG"), kStoredFile);
    }

    // The password the file holds now, read as the tool reads it.
    std::string StoredPassword() const { return testing::StoredPasswordIn(drive.path().string()); }
    std::set<std::string> Entries() const { return testing::DirectoryEntries(drive.path()); }

    testing::TempDir drive;
};

TEST_F(ConcurrentSaveTest, TwoRunsHeldAtEachStepOfTheSave) {
    // The first run's keys go in, and once it is held where the row says, the
    // second run's keys. flock calls of a save: 1 lock the lock file, 2 lock
    // its own temporary file, 3 unlock, 4 lock again for the rename, 5 unlock.
    struct Overlap {
        const char* what;
        std::string held;  // strace injection for the first run
        long heldAt;       // the system call it holds the first run in
        bool firstWins;
    } overlaps[] = {
        {"first held between creating and writing its temporary file", "flock:delay_exit=1500000:when=3", SYS_flock,
         false},
        {"first held while flushing its temporary file", "fsync:delay_enter=1500000:when=1", SYS_fsync, false},
        {"first held just before taking the lock for its rename", "flock:delay_enter=1500000:when=4", SYS_flock, false},
        {"first held under the lock before its rename", "renameat:delay_enter=800000", SYS_renameat, true},
        {"first held under the lock after its rename", "fsync:delay_enter=800000:when=2", SYS_fsync, true},
        {"first holds the lock longer than the second waits", "renameat:delay_enter=2500000", SYS_renameat, true},
    };
    for (const Overlap& overlap : overlaps) {
        testing::WriteFileBytes(drive.File("DUSKVEIL.CFG"), kStoredFile);
        TracedRun first(drive.path().string(), {overlap.held});
        TracedRun second(drive.path().string(), {});
        ASSERT_TRUE(first.WaitsForKeys() && second.WaitsForKeys()) << overlap.what;
        first.Type("ABCFIRST\r");
        ASSERT_TRUE(first.HeldAt(overlap.heldAt)) << overlap.what;
        second.Type("ABCSECOND\r");
        const int firstStatus = first.Wait();
        const int secondStatus = second.Wait();

        TracedRun& loser = overlap.firstWins ? second : first;
        EXPECT_EQ(overlap.firstWins ? firstStatus : secondStatus, 0) << overlap.what;
        EXPECT_EQ(overlap.firstWins ? secondStatus : firstStatus, 1) << overlap.what;
        EXPECT_TRUE(std::regex_match(loser.Output(), kDenied)) << overlap.what << ": " << loser.Output();
        EXPECT_EQ(StoredPassword(), overlap.firstWins ? "FIRST" : "SECOND") << overlap.what;
        EXPECT_EQ(Entries(), std::set<std::string>{"DUSKVEIL.CFG"}) << overlap.what;
    }
}

TEST_F(ConcurrentSaveTest, TenRunsAtOnceGiveOneSaveAndNineRefusals) {
    // Every flush takes 300 ms, so the saves pile up on the lock.
    std::vector<std::unique_ptr<TracedRun>> runs;
    for (int i = 0; i < 10; ++i) {
        runs.push_back(
            std::make_unique<TracedRun>(drive.path().string(), std::vector<std::string>{"fsync:delay_enter=300000"}));
    }
    for (auto& run : runs) ASSERT_TRUE(run->WaitsForKeys());
    for (int i = 0; i < 10; ++i) runs[static_cast<std::size_t>(i)]->Type("ABCRUN" + std::string(1, 'A' + i) + "\r");

    std::vector<int> winners;
    for (int i = 0; i < 10; ++i) {
        const int status = runs[static_cast<std::size_t>(i)]->Wait();
        if (status == 0) {
            winners.push_back(i);
        } else {
            EXPECT_EQ(status, 1) << "run " << i;
            EXPECT_TRUE(std::regex_match(runs[static_cast<std::size_t>(i)]->Output(), kDenied))
                << "run " << i << ": " << runs[static_cast<std::size_t>(i)]->Output()
                << runs[static_cast<std::size_t>(i)]->Errors();
        }
    }
    ASSERT_EQ(winners.size(), 1u);
    EXPECT_EQ(StoredPassword(), "RUN" + std::string(1, 'A' + winners[0]));
    EXPECT_EQ(Entries(), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(ConcurrentSaveTest, ARunThatOpensTheLockFileAsTheHolderRemovesItTakesTheNextOne) {
    // The first holds the lock around its rename; the second opens the lock
    // file meanwhile and is held right after the open, at its first look at
    // the file it opened, until the first has removed that file and let go.
    // It must take a lock file of its own, and then find the file changed,
    // not refuse the removed one as a stranger's.
    if (!testing::PathScopeWorks()) GTEST_SKIP() << "strace -P cannot follow a non-dumpable run's descriptors";
    testing::TempDir record;
    const testing::TraceScope onTheLock{{drive.File(".DUSKVEIL.CFG.noctivor.lock")}, record.File("trace")};
    TracedRun first(drive.path().string(), {"renameat:delay_enter=800000"});
    TracedRun second(drive.path().string(), {"newfstatat:delay_enter=1500000:when=1"}, {}, std::nullopt, onTheLock);
    ASSERT_TRUE(first.WaitsForKeys() && second.WaitsForKeys());
    first.Type("ABCFIRST\r");
    ASSERT_TRUE(first.HeldAt(SYS_renameat));
    second.Type("ABCSECOND\r");
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 1);
    // The second was held where it should be: its look at an opened lock file.
    EXPECT_NE(testing::ReadFileBytes(onTheLock.recordTo).find(" newfstatat("), std::string::npos);
    EXPECT_NE(testing::ReadFileBytes(onTheLock.recordTo).find("(DELAYED)"), std::string::npos);
    EXPECT_TRUE(std::regex_match(second.Output(), kDenied)) << second.Output() << second.Errors();
    EXPECT_NE(second.Errors().find("changed by someone else since this run read it"), std::string::npos)
        << second.Errors();
    EXPECT_EQ(StoredPassword(), "FIRST");
    EXPECT_EQ(Entries(), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(ConcurrentSaveTest, ARunKilledWhileHeldInItsSaveLosesNothing) {
    // Killed at each held step: the file stays the old one, and a run started
    // afterwards saves and clears what the killed one left.
    const struct {
        const char* held;
        long heldAt;
    } steps[] = {{"flock:delay_exit=5000000:when=3", SYS_flock},
                 {"fsync:delay_enter=5000000:when=1", SYS_fsync},
                 {"renameat:delay_enter=5000000", SYS_renameat}};
    for (const auto& [held, heldAt] : steps) {
        testing::WriteFileBytes(drive.File("DUSKVEIL.CFG"), kStoredFile);
        TracedRun killed(drive.path().string(), {held});
        ASSERT_TRUE(killed.WaitsForKeys()) << held;
        killed.Type("ABCKILLED\r");
        ASSERT_TRUE(killed.HeldAt(heldAt)) << held;
        ASSERT_GT(killed.ProgramPid(), 0) << held;
        kill(killed.ProgramPid(), SIGKILL);
        EXPECT_EQ(killed.Wait(), 128 + SIGKILL) << held;
        EXPECT_EQ(testing::ReadFileBytes(drive.File("DUSKVEIL.CFG")), kStoredFile) << held;

        TracedRun next(drive.path().string(), {});
        ASSERT_TRUE(next.WaitsForKeys()) << held;
        next.Type("ABCNEXT\r");
        EXPECT_EQ(next.Wait(), 0) << held;
        EXPECT_EQ(StoredPassword(), "NEXT") << held;
        EXPECT_EQ(Entries(), std::set<std::string>{"DUSKVEIL.CFG"}) << held;
    }
}

}  // namespace
}  // namespace noctivor
