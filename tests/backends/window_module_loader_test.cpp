// The window backend as a module loaded at run time: found beside the program
// or in the install's folder, loaded only when a window is tried, and a run
// without a window never maps SDL or the libraries behind it.
#include "backends/window_module_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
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

constexpr const char* kNoScreenReport = "\nIllegal function call in module NOCTIVOR at address 1F3A:0010\n";

// The libraries a window brings in; none of them belongs in another run.
const char* const kWindowLibraries[] = {"libSDL2",   "libX11",   "libxcb",     "libwayland", "libpulse",
                                        "libasound", "libdecor", "libsndfile", "libdbus",    "noctivor-window"};

std::string MappedWindowLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string found, line;
    while (std::getline(maps, line)) {
        for (const char* library : kWindowLibraries) {
            if (line.find(library) != std::string::npos && found.find(library) == std::string::npos) {
                found += std::string(library) + " ";
            }
        }
    }
    return found;
}

bool IsMapped(pid_t pid, const std::string& part) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

TEST(WindowModuleLoaderTest, TheModuleIsLookedForBesideTheProgramThenInTheInstallsFolder) {
    const auto candidates = backends::WindowModuleCandidates("/opt/x/bin");
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], "/opt/x/bin/noctivor-window.so");
    // bin/../lib.../noctivor/noctivor-window.so, whatever the library folder is called
    const std::filesystem::path installed = std::filesystem::path(candidates[1]).lexically_normal();
    EXPECT_EQ(installed.filename(), "noctivor-window.so");
    EXPECT_EQ(installed.parent_path().filename(), "noctivor");
    EXPECT_EQ(candidates[1].rfind("/opt/x/bin/../", 0), 0u) << candidates[1];
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(NOCTIVOR_BINARY).parent_path() / "noctivor-window.so"))
        << "the build puts the module beside the program";
}

class WindowModuleRunTest : public ::testing::Test {
protected:
    WindowModuleRunTest() { WriteFileBytes(drive_.File("DUSKVEIL.CFG"), PasswordFileBytes("DUSK", 12)); }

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

// Waits in a window on SDL's dummy driver (no display server needed) and ends
// at a stop signal; true when the window module was loaded for it.
bool WaitsInAWindow(const std::string& binary, const std::string& drive, const std::string& output) {
    HeldProgram run(
        {{"NOCTIVOR_DISPLAY", "window"}, {"NOCTIVOR_SDL_VIDEODRIVER", "dummy"}, {"NOCTIVOR_DRIVE_C", drive}}, output,
        binary);
    const bool loaded =
        WaitUntil([&] { return IsMapped(run.pid(), "libSDL2") && IsMapped(run.pid(), "noctivor-window.so"); },
                  std::chrono::seconds(5));
    // Then the run goes to sleep in the window's wait for a key.
    WaitUntilAsleepIn("/proc/" + std::to_string(run.pid()), "", std::chrono::seconds(10));
    const int status = run.Stop(SIGTERM);
    return loaded && status == 4 && ReadFileBytes(output).empty();
}

TEST_F(WindowModuleRunTest, TheProgramLoadsTheModuleBesideItAndWaitsInTheWindow) {
    // The window opens, nobody types, and a stop signal ends the run as at any prompt.
    EXPECT_TRUE(WaitsInAWindow(NOCTIVOR_BINARY, drive_.path().string(), drive_.File("out")))
        << ReadFileBytes(drive_.File("out"));
}

TEST_F(WindowModuleRunTest, AnInstalledProgramFindsTheModuleInTheInstallsFolder) {
    // The layout an install makes: the program in bin/, the module where the
    // second candidate points, nothing beside the program.
    const std::filesystem::path bin = std::filesystem::path(lone_.path()) / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path module = backends::WindowModuleCandidates(bin.string())[1];
    std::filesystem::create_directories(module.parent_path());
    std::filesystem::copy_file(NOCTIVOR_BINARY, bin / "noctivor");
    std::filesystem::copy_file(std::filesystem::path(NOCTIVOR_BINARY).parent_path() / "noctivor-window.so", module);
    EXPECT_TRUE(WaitsInAWindow((bin / "noctivor").string(), drive_.path().string(), drive_.File("out")))
        << ReadFileBytes(drive_.File("out"));
}

TEST_F(WindowModuleRunTest, WithoutItsModuleAWindowAskedForFailsLikeAPcWithoutAVga) {
    const ProgramResult result = RunProgram(
        {{"NOCTIVOR_DISPLAY", "window"}, {"NOCTIVOR_DRIVE_C", drive_.path().string()}}, "dusk", {}, LoneCopy());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kNoScreenReport);
    EXPECT_EQ(result.err.rfind("noctivor: no display could be used: the window's module cannot be loaded (", 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find("; --display=headless reads keys from standard input\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << "one line: " << result.err;
    EXPECT_EQ(ReadFileBytes(drive_.File("DUSKVEIL.CFG")), PasswordFileBytes("DUSK", 12));
}

TEST_F(WindowModuleRunTest, WithoutItsModuleTheChoiceFallsThroughAsWithoutADisplay) {
    // A display is named, but the window cannot be had: the next candidate is
    // tried silently, and the headless run asked for next does the change.
    const ProgramResult result =
        RunProgram({{"DISPLAY", ":0"}, {"NOCTIVOR_DRIVE_C", drive_.path().string()}}, "duskabc\r", {}, LoneCopy());
    EXPECT_EQ(result.status, 1) << "standard input is a pipe, so there is no terminal either";
    EXPECT_EQ(result.out, kNoScreenReport);
    EXPECT_EQ(result.err.find("module"), std::string::npos)
        << "no complaint when nothing was asked for: " << result.err;
}

TEST_F(WindowModuleRunTest, AModuleThatIsThereButRefusedIsNamedAsTheCauseAlsoWhenNotAskedFor) {
    // A module cut short beside the program: the display server is not to blame.
    const std::string binary = LoneCopy();
    WriteFileBytes(lone_.File("noctivor-window.so"),
                   "\x7f"
                   "ELF");
    const ProgramResult result =
        RunProgram({{"DISPLAY", ":0"}, {"NOCTIVOR_DRIVE_C", drive_.path().string()}}, "duskabc\r", {}, binary);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kNoScreenReport);
    EXPECT_EQ(result.err.rfind("noctivor: no display could be used: the window's module cannot be loaded (", 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find("), and standard input and output are not a terminal; --display=headless"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("could not be reached"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(drive_.File("DUSKVEIL.CFG")), PasswordFileBytes("DUSK", 12));
}

TEST_F(WindowModuleRunTest, AHeadlessRunMapsNoWindowLibraryWhileItWaitsForAKey) {
    // Even with a display server named: the headless run never tries a window.
    HeldProgram run({{"NOCTIVOR_DISPLAY", "headless"},
                     {"DISPLAY", ":0"},
                     {"NOCTIVOR_SCREENSHOTS", drive_.path().string()},
                     {"NOCTIVOR_DRIVE_C", drive_.path().string()}},
                    drive_.File("out"));
    run.Type("du");
    ASSERT_TRUE(AppearsWithinTenSeconds(drive_.File("0003.png"))) << "the run reached its third key";
    EXPECT_TRUE(IsMapped(run.pid(), "libc.so")) << "the maps of the running program were read";
    EXPECT_EQ(MappedWindowLibraries(run.pid()), "");
    EXPECT_EQ(run.Stop(SIGTERM), 4);
}

TEST_F(WindowModuleRunTest, ATerminalRunMapsNoWindowLibraryWhileItWaitsForAKey) {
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
    ReadTerminalUntil(master, shown, "CURRENT");  // the verify prompt stands on the screen
    EXPECT_NE(shown.find("CURRENT"), std::string::npos) << "the terminal showed the prompt";
    EXPECT_TRUE(IsMapped(pid, "libtermkey")) << "the maps of the running terminal program were read";
    EXPECT_EQ(MappedWindowLibraries(pid), "");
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

}  // namespace
}  // namespace noctivor::testing
