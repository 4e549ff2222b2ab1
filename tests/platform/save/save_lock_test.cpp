// The lock and the temporary files of saves: a save waits a moment for a lock
// another run holds and then gives up with "Permission denied"; whoever may
// only read the folder or the file cannot hold it, and a lock file that is not
// this user's own is refused; each run has its own temporary file, so a name
// taken by anything (a directory, a file) never blocks a save; a temporary
// file a live run holds is never removed, one whose run is gone is cleared,
// and nothing that is not plainly this user's leftover is touched.
#include "platform/save/save_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/save_fixture.h"
#include "platform/host/process/user_name.h"
#include "platform/save/lock_holder.h"
#include "platform/save/save_temporaries.h"
#include "support/child_process.h"
#include "support/fatal_failure.h"
#include "support/test_support.h"

namespace noctivor::platform::save {
namespace {

using dos::DosFiles;
using dos::DriveMap;
using dos::FailureOfSave;
using dos::kName;
using dos::kNewBytes;
using dos::kOldBytes;
using dos::kReturned;
using dos::Save;
using host::process::UserName;

namespace fs = std::filesystem;
using testing::DirectoryEntries;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kPrefix = TemporaryPrefixFor("DUSKVEIL.CFG");
const std::string kLockFile = SaveLock::LockFileNameFor("DUSKVEIL.CFG");
constexpr uid_t kStranger = 4242;  // a user no test runs as

// Another open of a path holding a lock on it, as another run would: flock(2)
// as this program's runs take it, or a lock of its first byte, which Wine
// makes of the LockFileEx of the Windows program's runs (a POSIX lock of the
// Wine server's; here one of the open file description, which meets the
// save's alike, since this process's own POSIX lock would go with the first
// descriptor of the file the save closes).
class HeldLock {
public:
    enum class Kind { kFlock, kPosixFirstByte };
    explicit HeldLock(const std::string& path, int flags = O_RDONLY, Kind kind = Kind::kFlock)
        : fd_(open(path.c_str(), flags | O_CLOEXEC, 0600)) {
        struct flock firstByte {};
        firstByte.l_type = F_WRLCK;
        firstByte.l_whence = SEEK_SET;
        firstByte.l_len = 1;
        locked_ = fd_ >= 0 && (kind == Kind::kFlock ? flock(fd_, LOCK_EX | LOCK_NB) == 0
                                                    : fcntl(fd_, F_OFD_SETLK, &firstByte) == 0);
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
    for (const HeldLock::Kind kind : {HeldLock::Kind::kFlock, HeldLock::Kind::kPosixFirstByte}) {
        SCOPED_TRACE(kind == HeldLock::Kind::kFlock ? "a Linux run's flock" : "a Windows run's lock under Wine");
        WriteFileBytes(Target(), kOldBytes);
        {
            const HeldLock other(drive.File(kLockFile), O_WRONLY | O_CREAT, kind);
            ASSERT_TRUE(other.locked());
            const auto start = std::chrono::steady_clock::now();
            const auto refused = FailureOfSave(Drive());
            const auto waited = std::chrono::steady_clock::now() - start;
            ASSERT_TRUE(refused && refused->detail && refused->detail->refusal);
            EXPECT_EQ(refused->message, "Permission denied");
            // This user's own hold is another run's, whatever the kernel says of its process.
            EXPECT_EQ(refused->detail->refusal->kind, services::SaveRefusal::Kind::kHeldByAnotherRun);
            EXPECT_EQ(refused->detail->hostPath, Target());
            EXPECT_GE(waited, std::chrono::milliseconds(SaveLock::kWaitMilliseconds));
            EXPECT_EQ(ReadFileBytes(Target()), kOldBytes);
            EXPECT_EQ(DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", kLockFile}));
        }
        // Once the other run is gone, the lock goes with it, and so does the
        // lock file it left.
        EXPECT_EQ(Save(Drive()), kReturned);
        EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
        EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
    }
}

// Holds flock(2) on each path, opened for reading as the user "nobody", for as
// long as it lives: what anyone who may read the folder and the file can do.
class LockedByAReader {
public:
    explicit LockedByAReader(const std::vector<std::string>& paths) {
        int ready[2], done[2];
        if (pipe(ready) != 0 || pipe(done) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            close(done[1]);
            char held = '1';
            if (setgroups(0, nullptr) != 0 || setgid(testing::kNobody) != 0 || setuid(testing::kNobody) != 0)
                held = '0';
            for (const std::string& path : paths) {
                const int fd = open(path.c_str(), O_RDONLY);
                if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) held = '0';
            }
            if (write(ready[1], &held, 1) != 1) _exit(1);
            char end;
            while (read(done[0], &end, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(done[0]);
        done_ = done[1];
        char held = '0';
        locked_ = read(ready[0], &held, 1) == 1 && held == '1';
        close(ready[0]);
    }
    ~LockedByAReader() {
        if (done_ >= 0) close(done_);
        if (child_ > 0) waitpid(child_, nullptr, 0);
    }
    LockedByAReader(const LockedByAReader&) = delete;
    LockedByAReader& operator=(const LockedByAReader&) = delete;
    bool locked() const { return locked_; }

private:
    pid_t child_ = -1;
    int done_ = -1;
    bool locked_ = false;
};

TEST_F(SaveLockTest, NoOneWhoMayOnlyReadTheFolderOrTheFileCanStopASave) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hold locks as another user";
    chmod(Drive().c_str(), 0755);  // the default folder's mode
    chmod(Target().c_str(), 0644);
    const LockedByAReader neighbour({Drive(), Target()});
    ASSERT_TRUE(neighbour.locked());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Save(Drive()), kReturned);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(SaveLock::kWaitMilliseconds));
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(SaveLockTest, RefusesALockFileThatIsNotAPlainFile) {
    const std::string lockFile = drive.File(kLockFile);
    struct Planted {
        const char* what;
        std::function<void()> plant;
    } planted[] = {
        {"a hard link to the password file", [&] { ASSERT_EQ(link(Target().c_str(), lockFile.c_str()), 0); }},
        {"a symbolic link", [&] { fs::create_symlink("DUSKVEIL.CFG", lockFile); }},
        {"a directory", [&] { fs::create_directory(lockFile); }},
    };
    for (const Planted& plant : planted) {
        plant.plant();
        DosFiles files{DriveMap(Drive())};
        const auto refused = testing::FailureOf([&] {
            files.Open(1, kName, platform::services::FileMode::kOutput);
            files.WriteLine(1, "55");
            files.Close(1);
        });
        ASSERT_TRUE(refused.has_value()) << plant.what;
        EXPECT_EQ(refused->message, "Path/File access error") << plant.what;
        ASSERT_TRUE(refused->detail.has_value()) << plant.what;
        ASSERT_TRUE(refused->detail->refusal.has_value()) << plant.what;
        const services::SaveRefusal& refusal = *refused->detail->refusal;
        EXPECT_EQ(refusal.kind, services::SaveRefusal::Kind::kStrangersLockFile) << plant.what;
        EXPECT_EQ(refusal.lockFile, kLockFile) << plant.what;
        EXPECT_EQ(refusal.lockFileOwner, std::nullopt) << plant.what << ": not a plain file, so no owner to name";
        EXPECT_FALSE(refusal.holder.has_value()) << plant.what;
        EXPECT_EQ(ReadFileBytes(Target()), kOldBytes) << plant.what;
        EXPECT_TRUE(fs::exists(fs::symlink_status(lockFile))) << plant.what << " was removed";
        EXPECT_EQ(DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", kLockFile})) << plant.what;
        fs::remove(lockFile);
    }
}

// Holds flock(2) on `path` as user `uid` (the file opened for reading; this
// process's own user needs no change) for as long as it lives, as that user's
// run would.
class LockedBy {
public:
    LockedBy(uid_t uid, const std::string& path) {
        int ready[2], done[2];
        if (pipe(ready) != 0 || pipe(done) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            close(done[1]);
            const bool asUser =
                uid == geteuid() || (setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0);
            const int fd = asUser ? open(path.c_str(), O_RDONLY) : -1;
            const char held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            if (write(ready[1], &held, 1) != 1) _exit(1);
            char end;
            while (read(done[0], &end, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(done[0]);
        done_ = done[1];
        char held = '0';
        locked_ = read(ready[0], &held, 1) == 1 && held == '1';
        close(ready[0]);
    }
    ~LockedBy() {
        if (done_ >= 0) close(done_);
        if (child_ > 0) waitpid(child_, nullptr, 0);
    }
    LockedBy(const LockedBy&) = delete;
    LockedBy& operator=(const LockedBy&) = delete;
    bool locked() const { return locked_; }
    pid_t pid() const { return child_; }

private:
    pid_t child_ = -1;
    int done_ = -1;
    bool locked_ = false;
};

// A run that took a later name of the row, while a stranger's file stood
// before it, still holds the lock once that file is gone: the row is read in
// one listing, and the name found there is the one waited for.
TEST_F(SaveLockTest, ARunHoldingALaterNameOfTheRowIsWaitedFor) {
    const std::string later = kLockFile + ".2";
    {
        WriteFileBytes(drive.File(later), "");
        chmod(drive.File(later).c_str(), 0600);
        const LockedBy other(geteuid(), drive.File(later));
        ASSERT_TRUE(other.locked());
        const auto start = std::chrono::steady_clock::now();
        const auto refused = FailureOfSave(Drive());
        const auto waited = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(refused && refused->detail && refused->detail->refusal);
        EXPECT_EQ(refused->detail->refusal->kind, services::SaveRefusal::Kind::kHeldByAnotherRun);
        EXPECT_GE(waited, std::chrono::milliseconds(SaveLock::kWaitMilliseconds));
        EXPECT_EQ(ReadFileBytes(Target()), kOldBytes);
        EXPECT_EQ(DirectoryEntries(drive.path()).count(later), 1u);
    }
    // Unheld, it is no one's lock: the save goes past it and leaves it.
    EXPECT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    EXPECT_EQ(DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", later}));
}

// Another user's lock file: stale, it is stepped around; held, by a user who
// could replace the file too, it is a holder who is named (and removal never
// advised); of a user who could not replace the file, it is passed over.
TEST_F(SaveLockTest, AStrangersLockFileIsSteppedAroundNamedOrPassedOver) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of and run as other users";
    const std::string lockFile = drive.File(kLockFile);
    const auto plant = [&](uid_t owner) {
        WriteFileBytes(lockFile, "");
        ASSERT_EQ(chown(lockFile.c_str(), owner, owner), 0);
        ASSERT_EQ(chmod(lockFile.c_str(), 0644), 0);
    };
    const auto failureOfSave = [&] {
        DosFiles files{DriveMap(Drive())};
        return testing::FailureOf([&] {
            files.Open(1, kName, platform::services::FileMode::kOutput);
            files.WriteLine(1, "55");
            files.WriteLine(1, "NEW");
            files.Close(1);
        });
    };

    // A killed run's, in a folder both may write: moved away and saved past.
    chmod(Drive().c_str(), 0777);
    plant(kStranger);
    EXPECT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});

    // Held by nobody's program there: waited for, then nobody's process named, never "remove it".
    WriteFileBytes(Target(), kOldBytes);
    plant(testing::kNobody);
    {
        const LockedBy nobody(testing::kNobody, lockFile);
        ASSERT_TRUE(nobody.locked());
        const auto refused = failureOfSave();
        ASSERT_TRUE(refused && refused->detail && refused->detail->refusal);
        const services::SaveRefusal& refusal = *refused->detail->refusal;
        EXPECT_EQ(refusal.kind, services::SaveRefusal::Kind::kStrangersLockFile);
        EXPECT_EQ(refusal.lockFile, kLockFile);
        EXPECT_EQ(refusal.lockFileOwner, std::optional<std::uint32_t>(testing::kNobody));
        ASSERT_TRUE(refusal.holder.has_value());
        EXPECT_EQ(refusal.holder->pid, nobody.pid());
        EXPECT_EQ(ReadFileBytes(Target()), kOldBytes);
    }

    // In a sticky folder, held by a user who owns neither it nor the file: passed over.
    chmod(Drive().c_str(), 01777);
    {
        const LockedBy nobody(testing::kNobody, lockFile);
        ASSERT_TRUE(nobody.locked());
        EXPECT_EQ(Save(Drive()), kReturned);
        EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
        EXPECT_EQ(DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", kLockFile}))
            << "the stranger's file stays, the next name is let go of";
    }

    // The same unheld, for nobody's own file and a save as nobody, who cannot
    // move it: passed over, where it was the end of every save of nobody's.
    WriteFileBytes(Target(), kOldBytes);
    ASSERT_EQ(chown(Target().c_str(), testing::kNobody, testing::kNobody), 0);
    plant(kStranger);
    const auto saved = testing::RunAsNobody([&] { return Save(Drive()); });
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    EXPECT_EQ(DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", kLockFile}));
}

// Root saving another user's file shares the lock with that user's runs:
// while one of them holds it, the save gives up and says whose process it is.
TEST_F(SaveLockTest, RootsSaveOfAnotherUsersFileNamesTheRunHoldingItsLock) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of and run as other users";
    const std::string lockFile = drive.File(kLockFile);
    chmod(Drive().c_str(), 0755);
    ASSERT_EQ(chown(Target().c_str(), testing::kNobody, testing::kNobody), 0);
    WriteFileBytes(lockFile, "");
    ASSERT_EQ(chown(lockFile.c_str(), testing::kNobody, testing::kNobody), 0);
    ASSERT_EQ(chmod(lockFile.c_str(), 0600), 0);
    const LockedBy nobody(testing::kNobody, lockFile);
    ASSERT_TRUE(nobody.locked());
    const auto refused = FailureOfSave(Drive());
    ASSERT_TRUE(refused && refused->detail && refused->detail->refusal);
    EXPECT_EQ(refused->message, "Permission denied");
    const services::SaveRefusal& refusal = *refused->detail->refusal;
    EXPECT_EQ(refusal.kind, services::SaveRefusal::Kind::kHeldByAnotherUser);
    ASSERT_TRUE(refusal.holder.has_value());
    EXPECT_EQ(refusal.holder->pid, nobody.pid());
    EXPECT_EQ(refusal.holder->uid, testing::kNobody);
    EXPECT_EQ(ReadFileBytes(Target()), kOldBytes);
}

TEST_F(SaveLockTest, SaysWhoseProgramHoldsTheLock) {
    struct stat lockFile {};
    const HeldLock other(drive.File(kLockFile), O_WRONLY | O_CREAT);
    ASSERT_TRUE(other.locked());
    ASSERT_EQ(stat(drive.File(kLockFile).c_str(), &lockFile), 0);
    char where[64];
    std::snprintf(where, sizeof where, "%02x:%02x:%llu", major(lockFile.st_dev), minor(lockFile.st_dev),
                  static_cast<unsigned long long>(lockFile.st_ino));
    const std::string lock = std::string(where) + " 0 EOF\n";
    // The kernel's own table names this process, which is left out.
    EXPECT_EQ(FlockHolderOf(lockFile), std::nullopt);
    struct Table {
        std::string text;
        std::optional<pid_t> holder;
    } tables[] = {
        {"1: POSIX  ADVISORY  WRITE 77 00:01:5 0 EOF\n2: FLOCK  ADVISORY  WRITE 4343 " + lock, 4343},
        {"1: POSIX  ADVISORY  WRITE 4343 " + lock, std::nullopt},          // not a flock
        {"1: FLOCK  ADVISORY  WRITE 4343 00:01:5 0 EOF\n", std::nullopt},  // another file
        {"1: FLOCK  ADVISORY  WRITE " + std::to_string(getpid()) + " " + lock + "1: -> FLOCK  ADVISORY  WRITE 4444 " +
             lock,
         std::nullopt},  // this process, and one waiting
        {"garbage\n\n1: FLOCK\n", std::nullopt},
    };
    for (const Table& table : tables) EXPECT_EQ(FlockHolderIn(table.text, lockFile), table.holder) << table.text;
    EXPECT_EQ(UserName(0), "root");
    EXPECT_EQ(UserName(kStranger), "uid 4242");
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
    // A Windows run under Wine marks its own with LockFileEx, a POSIX lock of
    // its first byte, and holds no flock; its files have the mode Wine gives
    // them, which the target takes once such a run has saved it.
    const std::string heldUnderWine = drive.File(kPrefix + "4545-0");
    const std::string abandoned = drive.File(kPrefix + "4343-0");
    const std::string renamedSoon = drive.File(kPrefix + "4444-7");  // killed after taking the file's mode
    const std::string unrelated = drive.File(".DUSKVEIL.CFG.other");
    for (const std::string& path : {held, heldUnderWine, abandoned, renamedSoon, unrelated})
        WriteFileBytes(path, "partial");
    chmod(Target().c_str(), 0640);
    for (const std::string& path : {held, abandoned, unrelated}) chmod(path.c_str(), 0600);
    for (const std::string& path : {heldUnderWine, renamedSoon}) chmod(path.c_str(), 0640);

    const HeldLock liveRun(held);
    ASSERT_TRUE(liveRun.locked());
    const HeldLock liveWineRun(heldUnderWine, O_RDWR, HeldLock::Kind::kPosixFirstByte);
    ASSERT_TRUE(liveWineRun.locked());
    ASSERT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    EXPECT_EQ(DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", fs::path(held).filename().string(),
                                                                     fs::path(heldUnderWine).filename().string(),
                                                                     fs::path(unrelated).filename().string()}));
    EXPECT_EQ(ReadFileBytes(held), "partial");
    EXPECT_EQ(ReadFileBytes(heldUnderWine), "partial");
}

TEST_F(SaveLockTest, LeavesAloneWhatIsNotPlainlyThisUsersLeftover) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
    const std::string keepMe = drive.File("keep-me");  // another name of a hard-linked leftover
    struct Leftover {
        const char* what;
        std::function<void(const std::string&)> make;
        bool cleared;
    } leftovers[] = {
        {"this user's, as created", [](const std::string& path) { chmod(path.c_str(), 0600); }, true},
        {"another user's", [](const std::string& path) { ASSERT_EQ(chown(path.c_str(), kStranger, kStranger), 0); },
         false},
        {"another user's, of this user's group",
         [](const std::string& path) { ASSERT_EQ(chown(path.c_str(), kStranger, getegid()), 0); }, false},
        {"hard-linked", [&](const std::string& path) { ASSERT_EQ(link(path.c_str(), keepMe.c_str()), 0); }, false},
        {"read-only", [](const std::string& path) { chmod(path.c_str(), 0444); }, false},
        {"readable by all", [](const std::string& path) { chmod(path.c_str(), 0644); }, false},
        {"set-uid", [](const std::string& path) { chmod(path.c_str(), 04600); }, false},
    };
    for (const Leftover& leftover : leftovers) {
        const std::string path = drive.File(kPrefix + "4343-0");
        WriteFileBytes(path, "somebody's bytes");
        leftover.make(path);
        WriteFileBytes(Target(), kOldBytes);
        chmod(Target().c_str(), 0600);

        ASSERT_EQ(Save(Drive()), kReturned) << leftover.what;
        EXPECT_EQ(ReadFileBytes(Target()), kNewBytes) << leftover.what;
        EXPECT_EQ(fs::exists(path), !leftover.cleared) << leftover.what;
        if (!leftover.cleared) {
            EXPECT_EQ(ReadFileBytes(path), "somebody's bytes") << leftover.what;
        }
        fs::remove(path);
        fs::remove(keepMe);
    }
}

TEST_F(SaveLockTest, LeavesTheTemporaryFileOfALiveSaveInPlace) {
    // One run between its open and its close, another saving meanwhile.
    DosFiles first{DriveMap(Drive())};
    first.Open(1, kName, platform::services::FileMode::kOutput);
    first.WriteLine(1, "55");
    first.WriteLine(1, "FIRST");
    // What a Windows run under Wine sees of it: a lock that its LockFileEx
    // meets, the mark that keeps it from clearing the file.
    std::string temporary;
    for (const std::string& name : DirectoryEntries(drive.path()))
        if (name.rfind(kPrefix, 0) == 0) temporary = drive.File(name);
    ASSERT_FALSE(temporary.empty());
    EXPECT_FALSE(HeldLock(temporary, O_RDWR, HeldLock::Kind::kPosixFirstByte).locked());
    ASSERT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(DirectoryEntries(drive.path()).size(), 2u) << "the first run's temporary file was removed";
    first.Close(1);
    EXPECT_EQ(ReadFileBytes(Target()), "55\r\nFIRST\r\n");
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

}  // namespace
}  // namespace noctivor::platform::save
