// The run's memory holds the typed passwords and stays its own: a run killed
// by SIGQUIT during the new-password entry, with core files allowed, leaves
// no core file, and another process of the same user can neither open its
// memory nor see its /proc entries as its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "support/child_process.h"
#include "support/program_driver.h"
#include "support/test_support.h"

namespace noctivor::testing {
namespace {

namespace fs = std::filesystem;

class PrivateMemoryRunTest : public ::testing::Test {
protected:
    PrivateMemoryRunTest() {
        WriteFileBytes(drive.File("DUSKVEIL.CFG"), PasswordFileBytes("ABC", 5));
        // Open to nobody too, so that a run as nobody may work (and dump) here.
        for (const fs::path& folder : {drive.path(), shots.path(), cores.path()}) {
            fs::permissions(folder, fs::perms::all);
        }
        fs::permissions(drive.File("DUSKVEIL.CFG"), fs::perms::all);
    }

    // Starts a headless run (as nobody when asked) in the folder `cores`, with
    // core files of any size allowed; it waits in the new-password entry.
    pid_t StartInTheNewPasswordEntry(bool asNobody, int& keys) {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, cores.path().c_str());
        const std::map<std::string, std::string> environment{{"NOCTIVOR_DISPLAY", "headless"},
                                                             {"NOCTIVOR_DRIVE_C", drive.path().string()},
                                                             {"NOCTIVOR_SCREENSHOTS", shots.path().string()}};
        const pid_t pid = asNobody ? Spawn(environment, actions,
                                           {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                                            "--clear-groups", NOCTIVOR_BINARY},
                                           false, "/usr/bin/setpriv")
                                   : Spawn(environment, actions);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[0]);
        keys = pipeEnds[1];
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        prlimit(pid, RLIMIT_CORE, &unlimited, nullptr);
        // The current password, then two keys of the new one: the sixth key is awaited.
        if (write(keys, "ABCNE", 5) != 5 || !AppearsWithinTenSeconds(shots.path() / "0006.png")) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        return pid;
    }

    // Kills the run with SIGQUIT; true when it died of it and dumped nothing.
    ::testing::AssertionResult DiesWithoutACore(pid_t pid, int keys) {
        kill(pid, SIGQUIT);
        int status = 0;
        waitpid(pid, &status, 0);
        close(keys);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGQUIT) {
            return ::testing::AssertionFailure() << "not killed by SIGQUIT: status " << status;
        }
        std::set<std::string> left = DirectoryEntries(cores.path());
        if (WCOREDUMP(status) || !left.empty()) {
            return ::testing::AssertionFailure() << "a core was dumped: " << (left.empty() ? "" : *left.begin());
        }
        return ::testing::AssertionSuccess();
    }

    TempDir drive;
    TempDir shots;
    TempDir cores;
};

TEST_F(PrivateMemoryRunTest, SigquitDuringTheNewPasswordLeavesNoCore) {
    int keys = -1;
    const pid_t pid = StartInTheNewPasswordEntry(false, keys);
    ASSERT_GT(pid, 0) << "the run reached the new-password entry";
    EXPECT_TRUE(DiesWithoutACore(pid, keys));
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), PasswordFileBytes("ABC", 5));
}

TEST_F(PrivateMemoryRunTest, AnotherProcessOfTheSameUserCannotReadTheRunsMemory) {
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    int keys = -1;
    const pid_t pid = StartInTheNewPasswordEntry(true, keys);
    if (pid < 0) GTEST_SKIP() << "the program cannot run as nobody here";
    const std::string proc = "/proc/" + std::to_string(pid);
    const auto opened = RunAsNobody([&] {
        const int fd = open((proc + "/mem").c_str(), O_RDONLY);
        if (fd >= 0) {
            close(fd);
            return std::string("opened");
        }
        return std::string(std::strerror(errno));
    });
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, std::strerror(EACCES)) << "nobody opened the memory of nobody's run";
    // The kernel gives a process that is not dumpable's entries to root.
    struct stat environ {};
    ASSERT_EQ(stat((proc + "/environ").c_str(), &environ), 0);
    EXPECT_EQ(environ.st_uid, 0u);
    EXPECT_TRUE(DiesWithoutACore(pid, keys));
}

}  // namespace
}  // namespace noctivor::testing
