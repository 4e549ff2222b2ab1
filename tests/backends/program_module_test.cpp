// The program's modules: each run maps the libraries of what it uses and no
// others (a headless run what a C++ hello world maps), and a module missing
// takes away only what it brings.
#include "backends/program_module.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/process_wait.h"
#include "support/program_driver.h"
#include "support/test_support.h"

namespace noctivor::testing {
namespace {

// The libraries behind the screenshots and the terminal, and the modules themselves.
const char* const kLibraries[] = {"libpng",       "libz.so",           "libtermkey",
                                  "libunibilium", "noctivor-terminal", "noctivor-screenshots"};

// Which of kLibraries the process maps, in that order.
std::string MappedOf(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("libc.so"), std::string::npos) << "the maps of the running program were read";
    std::string found;
    for (const char* library : kLibraries) {
        if (all.find(library) != std::string::npos) found += std::string(found.empty() ? "" : " ") + library;
    }
    return found;
}

class ProgramModuleTest : public ::testing::Test {
protected:
    ProgramModuleTest() { WriteFileBytes(drive_.File("DUSKVEIL.CFG"), PasswordFileBytes("DUSK", 12)); }

    // A copy of the program in a folder of its own, where no module lies.
    std::string LoneCopy() {
        const std::string copy = lone_.File("noctivor");
        std::filesystem::copy_file(NOCTIVOR_BINARY, copy);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
        return copy;
    }

    TempDir drive_;
    TempDir lone_;
};

TEST_F(ProgramModuleTest, AHeadlessRunMapsTheScreenshotsLibrariesOnlyWhenItTakesPictures) {
    struct Case {
        bool pictures;
        const char* mapped;
    } cases[] = {{false, ""}, {true, "libpng libz.so noctivor-screenshots"}};
    for (const Case& c : cases) {
        std::map<std::string, std::string> environment = {{"NOCTIVOR_DISPLAY", "headless"},
                                                          {"NOCTIVOR_DRIVE_C", drive_.path().string()}};
        if (c.pictures) environment["NOCTIVOR_SCREENSHOTS"] = drive_.path().string();
        HeldProgram run(environment, drive_.File("out"));
        run.Type("du");
        if (c.pictures) {
            ASSERT_TRUE(AppearsWithinTenSeconds(drive_.File("0003.png"))) << "the third key's picture";
        }
        // Asleep in a key wait: the frame is drawn, and a picture taken before it.
        ASSERT_TRUE(WaitUntilAsleepIn("/proc/" + std::to_string(run.pid()), "poll", std::chrono::seconds(10)));
        EXPECT_EQ(MappedOf(run.pid()), c.mapped) << "pictures " << c.pictures;
        EXPECT_EQ(run.Stop(SIGTERM), 4);
        EXPECT_EQ(ReadFileBytes(drive_.File("out")), "");
    }
}

TEST_F(ProgramModuleTest, ATerminalRunMapsTheTerminalsLibrariesAndNotTheScreenshots) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn(
        {{"NOCTIVOR_DISPLAY", "terminal"}, {"TERM", "xterm-256color"}, {"NOCTIVOR_DRIVE_C", drive_.path().string()}},
        actions);
    posix_spawn_file_actions_destroy(&actions);
    close(slave);
    std::string shown;
    ReadTerminalUntil(master, shown, "CURRENT");
    EXPECT_NE(shown.find("CURRENT"), std::string::npos) << "the terminal showed the prompt";
    EXPECT_EQ(MappedOf(pid), "libz.so libtermkey libunibilium noctivor-terminal");
    kill(pid, SIGTERM);
    int status = 0;
    for (int wait = 0; wait < 500 && waitpid(pid, &status, WNOHANG) == 0; ++wait) {
        char buffer[4096];
        while (read(master, buffer, sizeof buffer) > 0) {
        }  // keeps the output flowing while the screen is given back
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status;
}

TEST_F(ProgramModuleTest, WithoutTheScreenshotsModuleTheChangeIsStillMadeAndTheStopSaidOnce) {
    const ProgramResult result = RunProgram({{"NOCTIVOR_DISPLAY", "headless"},
                                             {"NOCTIVOR_DRIVE_C", drive_.path().string()},
                                             {"NOCTIVOR_SCREENSHOTS", lone_.path().string()}},
                                            "duskabc\r", {}, LoneCopy());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.rfind("noctivor: screenshots stopped: the screenshots' module cannot be loaded (", 0), 0u)
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << "said once: " << result.err;
    EXPECT_EQ(StoredPasswordIn(drive_.path().string()), "ABC");
    EXPECT_FALSE(std::filesystem::exists(lone_.File("0001.png")));
}

TEST_F(ProgramModuleTest, WithoutTheTerminalModuleATerminalAskedForFailsLikeAPcWithoutAVga) {
    const ProgramResult result = RunProgram(
        {{"NOCTIVOR_DISPLAY", "terminal"}, {"NOCTIVOR_DRIVE_C", drive_.path().string()}}, "dusk", {}, LoneCopy());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "\nIllegal function call in module NOCTIVOR at address 1F3A:0010\n");
    EXPECT_EQ(result.err.rfind("noctivor: no display could be used: the terminal's module cannot be loaded (", 0), 0u)
        << result.err;
    EXPECT_EQ(ReadFileBytes(drive_.File("DUSKVEIL.CFG")), PasswordFileBytes("DUSK", 12));
}

TEST(ProgramModuleCandidatesTest, EachModuleIsLookedForBesideTheProgramThenInTheInstallsFolder) {
    for (const char* file : {"noctivor-terminal.so", "noctivor-screenshots.so"}) {
        const auto candidates = backends::ProgramModuleCandidates("/opt/x/bin", file);
        ASSERT_EQ(candidates.size(), 2u);
        EXPECT_EQ(candidates[0], std::string("/opt/x/bin/") + file);
        const std::filesystem::path installed = std::filesystem::path(candidates[1]).lexically_normal();
        EXPECT_EQ(installed.filename(), file);
        EXPECT_EQ(installed.parent_path().filename(), "noctivor");
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(NOCTIVOR_BINARY).parent_path() / file))
            << "the build puts " << file << " beside the program";
    }
}

}  // namespace
}  // namespace noctivor::testing
