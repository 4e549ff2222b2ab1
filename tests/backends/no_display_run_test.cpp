// Whole runs in a terminal that cannot draw (TERM=dumb) and with no display
// server: no display is taken, so the report stands with nothing to restore
// and no key to wait for; the note that says why follows at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>

#include "support/process_wait.h"
#include "support/program_driver.h"
#include "support/test_support.h"

namespace noctivor::testing {
namespace {

using namespace std::chrono_literals;

TEST(NoDisplayRunTest, ADumbTerminalIsExplainedAtOnceWithoutWaitingForAKey) {
    TempDir drive;
    const std::string stored = PasswordFileBytes("ABC", 5);
    WriteFileBytes(drive.File("DUSKVEIL.CFG"), stored);
    // Chosen by itself and asked for by name: the same.
    for (const char* display : {"auto", "terminal"}) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        fcntl(master, F_SETFD, FD_CLOEXEC);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
        posix_spawn_file_actions_t streams;
        posix_spawn_file_actions_init(&streams);
        for (int fd : {0, 1, 2}) posix_spawn_file_actions_adddup2(&streams, slave, fd);
        const pid_t pid = Spawn({{"TERM", "dumb"}, {"NOCTIVOR_DRIVE_C", drive.path().string()}}, streams,
                                {std::string("--display=") + display}, true);
        posix_spawn_file_actions_destroy(&streams);
        close(slave);
        // No key is ever typed: the run must end by itself, having said why.
        std::string shown;
        ReadTerminalUntil(master, shown, "cannot draw");
        const auto status = WaitWithin(pid, 10s);
        if (!status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(master);
        ASSERT_TRUE(status) << display << ": still waiting, having shown: " << shown;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << display;
        EXPECT_NE(shown.find("Illegal function call in module NOCTIVOR at address 1F3A:0010"), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("TERM is dumb, which cannot draw"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Hit any key"), std::string::npos) << "no display was taken for a key to give back";
        EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), stored);
    }
}

}  // namespace
}  // namespace noctivor::testing
