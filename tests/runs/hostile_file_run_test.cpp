// Whole runs of the real program on password files a hostile or careless
// user may leave: a huge sparse file (a stop signal ends the long read at
// once, status 4, nothing changed), a huge file whose two items stand at its
// start (read lazily, saved at once), and the file swapped for a symbolic link
// while the run waits for keys (refused, nothing written anywhere), and a
// limit on the size of files (Disk full, the old file whole).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "support/process_wait.h"
#include "support/program_driver.h"
#include "support/test_support.h"
#include "support/traced_program.h"

namespace noctivor {
namespace {

namespace fs = std::filesystem;
using testing::DirectoryEntries;

const std::string kStoredFile = testing::PasswordFileBytes("ABC", 5);
constexpr off_t kHuge = off_t{16} << 30;  // 16 GiB, all a hole

class HostileFileRunTest : public ::testing::Test {
protected:
    std::string Target() const { return drive.File("DUSKVEIL.CFG"); }
    std::map<std::string, std::string> Environment() const {
        return {{"NOCTIVOR_DISPLAY", "headless"}, {"NOCTIVOR_DRIVE_C", drive.path().string()}};
    }
    // Makes the file `start` followed by a hole up to kHuge bytes; false where
    // the file system cannot hold it.
    bool MakeHugeFile(const std::string& start) {
        testing::WriteFileBytes(Target(), start);
        return truncate(Target().c_str(), kHuge) == 0;
    }
    testing::TempDir drive;
    testing::TempDir output;
};

TEST_F(HostileFileRunTest, AStopSignalEndsTheReadOfAHugeFileAtOnce) {
    if (!MakeHugeFile("")) GTEST_SKIP() << "no room for a sparse file here";
    struct stat before {};
    ASSERT_EQ(stat(Target().c_str(), &before), 0);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        testing::HeldProgram program(Environment(), output.File("out"));
        // Well into the read, past its first megabyte. Where the program's
        // descriptors are hidden from this user the signal goes at once, and
        // shows only that it ends the run.
        EXPECT_TRUE(testing::WaitUntil(
            [&] {
                return !testing::DescriptorsVisible(program.pid()) ||
                       testing::OffsetInFile(program.pid(), Target()).value_or(0) > (1 << 20);
            },
            std::chrono::seconds(10)))
            << strsignal(signal) << ": the run never read the file";
        const auto sent = std::chrono::steady_clock::now();
        const int status = program.Stop(signal);
        const auto took = std::chrono::steady_clock::now() - sent;
        EXPECT_EQ(status, 4) << strsignal(signal);
        // The whole file takes a minute to read; the signal ends the run within a chunk.
        EXPECT_LT(took, std::chrono::seconds(2)) << strsignal(signal);
        EXPECT_EQ(testing::ReadFileBytes(output.File("out")), "") << strsignal(signal);
    }
    struct stat after {};
    ASSERT_EQ(stat(Target().c_str(), &after), 0);
    EXPECT_EQ(after.st_size, kHuge);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(HostileFileRunTest, AFileSizeLimitIsADiskFull) {
    // Four bytes may be written to a file: the new one's fifth is refused
    // (SIGXFSZ, which killed the run with no word, status 153; now EFBIG).
    testing::WriteFileBytes(Target(), kStoredFile);
    const testing::ProgramResult result =
        testing::RunProgram(Environment(), "ABCnewpw\r", {"--fsize=4", NOCTIVOR_BINARY}, "/usr/bin/prlimit");
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "\nDisk full in module NOCTIVOR at address 1F3A:0240\n");
    EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
    EXPECT_EQ(testing::ReadFileBytes(Target()), kStoredFile);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"}) << "the temporary file stays";
}

TEST_F(HostileFileRunTest, AHugeFileIsReadOnlyAsFarAsItsTwoItemsAndSaved) {
    if (!MakeHugeFile(kStoredFile)) GTEST_SKIP() << "no room for a sparse file here";
    const auto start = std::chrono::steady_clock::now();
    const auto result = testing::RunProgram(Environment(), "ABCNEW\r");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(fs::file_size(Target()), 9u);
    EXPECT_EQ(DirectoryEntries(drive.path()), std::set<std::string>{"DUSKVEIL.CFG"});
}

TEST_F(HostileFileRunTest, RefusesTheSaveWhenTheFileWasSwappedForALinkMeanwhile) {
    if (!testing::StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
    testing::TempDir elsewhere;
    const std::string victim = elsewhere.File("victim");
    testing::WriteFileBytes(victim, "victim bytes");
    testing::WriteFileBytes(Target(), kStoredFile);

    testing::TracedRun run(drive.path().string(), {});
    ASSERT_TRUE(run.WaitsForKeys());
    run.Type("ABC");
    fs::rename(Target(), drive.File("moved-away"));
    fs::create_symlink(victim, Target());
    run.Type("NEW\r");
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(run.Output(), "\nPermission denied in module NOCTIVOR at address 1F3A:0220\n");
    EXPECT_EQ(run.Errors(),
              "noctivor: " + Target() +
                  ": changed by someone else since this run read it; nothing was saved, run noctivor again\n");
    EXPECT_EQ(testing::ReadFileBytes(victim), "victim bytes");
    EXPECT_EQ(DirectoryEntries(elsewhere.path()), std::set<std::string>{"victim"});
    EXPECT_EQ(fs::read_symlink(Target()).string(), victim);
    EXPECT_EQ(testing::ReadFileBytes(drive.File("moved-away")), kStoredFile);
    EXPECT_EQ(DirectoryEntries(drive.path()), (std::set<std::string>{"DUSKVEIL.CFG", "moved-away"}));
}

}  // namespace
}  // namespace noctivor
