// Saving through the file service never loses the password file: every
// failure the host can give for real leaves the old file byte for byte and no
// temporary file; a successful save keeps the file's mode, owner, link and name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/save/atomic_file_writer.h"
#include "platform/save/save_temporaries.h"
#include "save_fixture.h"
#include "support/child_process.h"
#include "support/fatal_failure.h"
#include "support/small_tmpfs.h"
#include "support/test_support.h"

namespace noctivor::platform::dos {
namespace {

namespace fs = std::filesystem;
using testing::DirectoryEntries;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class AtomicSaveTest : public ::testing::Test {
protected:
    std::string Drive() const { return drive.path().string(); }
    std::string Target() const { return drive.File("DUSKVEIL.CFG"); }
    void ExpectOldFileWhole(const fs::path& directory, std::set<std::string> entries) {
        EXPECT_EQ(ReadFileBytes((directory / "DUSKVEIL.CFG").string()), kOldBytes);
        EXPECT_EQ(DirectoryEntries(directory), entries);
    }

    testing::TempDir drive;
};

TEST_F(AtomicSaveTest, RefusesAReadOnlyFileEvenForRoot) {
    for (unsigned mode : {0444u, 0400u, 0555u, 0000u}) {
        WriteFileBytes(Target(), kOldBytes);
        chmod(Target().c_str(), mode);
        EXPECT_EQ(Save(Drive()), "Path/File access error") << std::oct << mode;
        ExpectOldFileWhole(drive.path(), {"DUSKVEIL.CFG"});
        EXPECT_EQ(ModeOf(Target()), mode);
        chmod(Target().c_str(), 0600);
    }
}

TEST_F(AtomicSaveTest, RefusesADirectoryWhereTheFileShouldBe) {
    fs::create_directory(Target());
    WriteFileBytes(drive.File("DUSKVEIL.CFG/inside"), "kept");
    EXPECT_EQ(Save(Drive()), "Path/File access error");
    EXPECT_TRUE(fs::is_directory(Target()));
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG/inside")), "kept");
}

TEST_F(AtomicSaveTest, ReportsAMissingDirectory) {
    EXPECT_EQ(Save(drive.File("missing")), "Path not found");
    EXPECT_FALSE(fs::exists(drive.File("missing")));

    // A file where the folder should be is taken for a disk image, and is none.
    WriteFileBytes(drive.File("a-file"), kOldBytes);
    EXPECT_EQ(Save(drive.File("a-file")), "Disk-media error");
    EXPECT_EQ(ReadFileBytes(drive.File("a-file")), kOldBytes);

    // A link into a directory that does not exist.
    fs::create_symlink("gone/DUSKVEIL.CFG", Target());
    EXPECT_EQ(Save(Drive()), "Path not found");
    EXPECT_EQ(DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", "a-file"}));
}

TEST_F(AtomicSaveTest, RefusesAFileOrDirectoryTheUserMayNotWrite) {
    fs::permissions(drive.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(drive.File("empty"));
    fs::permissions(drive.File("empty"), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    WriteFileBytes(Target(), kOldBytes);
    chmod(Target().c_str(), 0644);  // writable, but only by its owner, root

    const auto messages = testing::RunAsNobody([&] { return Save(Drive()) + "|" + Save(drive.File("empty")); });
    if (!messages) GTEST_SKIP() << "cannot run a child as nobody here";
    EXPECT_EQ(*messages, "Path/File access error|Path/File access error");
    ExpectOldFileWhole(drive.path(), {"DUSKVEIL.CFG", "empty"});
    EXPECT_TRUE(fs::is_empty(drive.File("empty")));
}

TEST_F(AtomicSaveTest, ReportsAFullDiskAndKeepsTheOldFile) {
    testing::SmallTmpfs disk(drive.path() / "disk", "size=16k");
    if (!disk.mounted()) GTEST_SKIP() << disk.problem;
    const fs::path target = disk.path() / "DUSKVEIL.CFG";
    WriteFileBytes(target.string(), kOldBytes);
    // Fill every remaining block.
    {
        FILE* filler = std::fopen((disk.path() / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'F');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }

    EXPECT_EQ(Save(disk.path().string()), "Disk full");
    ExpectOldFileWhole(disk.path(), {"DUSKVEIL.CFG", "filler"});

    // Once there is room again, the next save goes through.
    fs::remove(disk.path() / "filler");
    EXPECT_EQ(Save(disk.path().string()), kReturned);
    EXPECT_EQ(ReadFileBytes(target.string()), kNewBytes);
    EXPECT_EQ(DirectoryEntries(disk.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(AtomicSaveTest, ReportsAFullDirectoryWhenTheFileIsMissing) {
    testing::SmallTmpfs disk(drive.path() / "disk", "size=64k,nr_inodes=8");
    if (!disk.mounted()) GTEST_SKIP() << disk.problem;
    std::set<std::string> names;
    for (int i = 0; i < 100; ++i) {
        const std::string name = "taken" + std::to_string(i);
        FILE* file = std::fopen((disk.path() / name).c_str(), "wb");
        if (file == nullptr) break;
        std::fclose(file);
        names.insert(name);
    }
    ASSERT_LT(names.size(), 100u) << "the inode limit did not hold";

    EXPECT_EQ(Save(disk.path().string()), "Too many files");
    EXPECT_EQ(DirectoryEntries(disk.path()), names);
}

TEST_F(AtomicSaveTest, ReportsNoFreeFileHandle) {
    // The sanitizers' first type check of a class needs a file handle of its
    // own; a save elsewhere makes those checks before the handles run out.
    testing::TempDir elsewhere;
    ASSERT_EQ(Save(elsewhere.path().string()), kReturned);

    const auto missing = testing::RunWithNoFreeFileHandle([&] { return Save(Drive()); });
    ASSERT_TRUE(missing.has_value()) << "cannot lower the file limit here";
    EXPECT_EQ(*missing, "Too many files");
    EXPECT_TRUE(fs::is_empty(drive.path()));

    WriteFileBytes(Target(), kOldBytes);
    const auto existing = testing::RunWithNoFreeFileHandle([&] { return Save(Drive()); });
    ASSERT_TRUE(existing.has_value());
    EXPECT_EQ(*existing, "Too many files");
    ExpectOldFileWhole(drive.path(), {"DUSKVEIL.CFG"});
}

TEST_F(AtomicSaveTest, ReportsAWriteProtectedDisk) {
    testing::SmallTmpfs disk(drive.path() / "disk", "size=64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.problem;
    WriteFileBytes((disk.path() / "DUSKVEIL.CFG").string(), kOldBytes);
    if (!disk.MakeReadOnly()) GTEST_SKIP() << disk.problem;

    EXPECT_EQ(Save(disk.path().string()), "Permission denied");
    ExpectOldFileWhole(disk.path(), {"DUSKVEIL.CFG"});
}

TEST_F(AtomicSaveTest, CreatesANewFileForItsOwnerAloneWhateverTheUmask) {
    for (mode_t mask : {0000u, 0022u, 0277u}) {
        fs::remove(Target());
        const mode_t saved = umask(mask);
        const std::string message = Save(Drive());
        umask(saved);
        EXPECT_EQ(message, kReturned);
        EXPECT_EQ(ModeOf(Target()), 0600u) << "umask " << std::oct << mask;
        EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    }
}

TEST_F(AtomicSaveTest, KeepsTheModeAndOwnerOfAnExistingFile) {
    for (unsigned mode : {0640u, 0604u, 0200u, 0666u}) {
        WriteFileBytes(Target(), kOldBytes);
        chmod(Target().c_str(), mode);
        ASSERT_EQ(Save(Drive()), kReturned);
        EXPECT_EQ(ModeOf(Target()), mode) << std::oct << mode;
        EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    }
    if (geteuid() == 0) {
        ASSERT_EQ(chown(Target().c_str(), 4242, 4343), 0);
        ASSERT_EQ(Save(Drive()), kReturned);
        struct stat info {};
        ASSERT_EQ(stat(Target().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 4242u);
        EXPECT_EQ(info.st_gid, 4343u);
    }
}

TEST_F(AtomicSaveTest, ReplacesTheTargetOfASymbolicLinkAndKeepsTheLink) {
    fs::create_directories(drive.File("real/deeper"));
    struct Link {
        const char* what;
        std::string pointsTo;  // as written in the link
        std::string target;    // the file that must change
    } links[] = {
        {"relative", "real/one.cfg", drive.File("real/one.cfg")},
        {"absolute", drive.File("real/two.cfg"), drive.File("real/two.cfg")},
        {"to a link", "real/hop", drive.File("real/deeper/three.cfg")},
    };
    fs::create_symlink("deeper/three.cfg", drive.File("real/hop"));
    for (const Link& link : links) {
        fs::remove(Target());
        WriteFileBytes(link.target, kOldBytes);
        chmod(link.target.c_str(), 0640);
        fs::create_symlink(link.pointsTo, Target());

        ASSERT_EQ(Save(Drive()), kReturned) << link.what;
        EXPECT_TRUE(fs::is_symlink(Target())) << link.what;
        EXPECT_EQ(fs::read_symlink(Target()).string(), link.pointsTo) << link.what;
        EXPECT_EQ(ReadFileBytes(link.target), kNewBytes) << link.what;
        EXPECT_EQ(ModeOf(link.target), 0640u) << link.what;
    }
    EXPECT_EQ(DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", "real"}));
    EXPECT_EQ(DirectoryEntries(drive.File("real")), (std::set<std::string>{"deeper", "hop", "one.cfg", "two.cfg"}));
    EXPECT_EQ(DirectoryEntries(drive.File("real/deeper")), std::set<std::string>{"three.cfg"});

    // A dangling link: the file it names is created.
    fs::remove(Target());
    fs::create_symlink("real/new.cfg", Target());
    ASSERT_EQ(Save(Drive()), kReturned);
    EXPECT_TRUE(fs::is_symlink(Target()));
    EXPECT_EQ(ReadFileBytes(drive.File("real/new.cfg")), kNewBytes);
}

TEST_F(AtomicSaveTest, LeavesNoTemporaryFileAfterAKilledRun) {
    WriteFileBytes(Target(), kOldBytes);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DosFiles files{DriveMap(Drive())};
        files.Open(1, kName, platform::services::FileMode::kOutput);
        files.WriteLine(1, "55");
        raise(SIGKILL);  // killed between the open and the close
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(ReadFileBytes(Target()), kOldBytes);
    EXPECT_GT(DirectoryEntries(drive.path()).size(), 1u) << "the killed save left nothing to clear";

    // The next save clears what the killed one left.
    ASSERT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(ReadFileBytes(Target()), kNewBytes);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(AtomicSaveTest, ReusesANameThatDiffersOnlyInCase) {
    WriteFileBytes(drive.File("duskveil.cfg"), kOldBytes);
    chmod(drive.File("duskveil.cfg").c_str(), 0640);
    ASSERT_EQ(Save(Drive()), kReturned);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"duskveil.cfg"});
    EXPECT_EQ(ReadFileBytes(drive.File("duskveil.cfg")), kNewBytes);
    EXPECT_EQ(ModeOf(drive.File("duskveil.cfg")), 0640u);
}

TEST_F(AtomicSaveTest, DropsASaveThatIsAbandonedBeforeItsClose) {
    WriteFileBytes(Target(), kOldBytes);
    DosFiles files{DriveMap(Drive())};
    files.Open(1, kName, platform::services::FileMode::kOutput);
    files.WriteLine(1, "55");
    files.AbandonAll();
    ExpectOldFileWhole(drive.path(), {"DUSKVEIL.CFG"});
    // The number is free again and closing it does nothing.
    EXPECT_EQ(testing::MessageOf([&] { files.Close(1); }), kReturned);
    ExpectOldFileWhole(drive.path(), {"DUSKVEIL.CFG"});
}

}  // namespace
}  // namespace noctivor::platform::dos
