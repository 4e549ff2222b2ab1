// The window module is looked at, and its version note read, before it is
// mapped: a copy cut short (which dlopen met with SIGBUS), junk, an ELF object
// of another kind and a module of another build are each no window. Asked for
// by name, the run fails as a PC without a VGA did and the note names the
// module and why; otherwise the choice falls through to the terminal.
#include "backends/window_module_check.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "shared/quoted_text.h"
#include "support/program_driver.h"
#include "support/test_support.h"

namespace noctivor::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoScreenReport = "\nIllegal function call in module NOCTIVOR at address 1F3A:0010\n";

std::string TheModule() { return (fs::path(NOCTIVOR_BINARY).parent_path() / "noctivor-window.so").string(); }

// A broken module: made from the real one's bytes.
struct Breakage {
    const char* what;
    std::function<std::string(std::string)> make;  // the module's bytes -> the file's bytes
    const char* reason;                            // the start of what the check says
};

std::string CutTo(std::string bytes, std::size_t length) { return bytes.substr(0, length); }

template <typename Field>
std::string Patched(std::string bytes, std::size_t offset, Field value) {
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    return bytes.replace(offset, sizeof value, raw, sizeof value);
}

const Breakage kBreakages[] = {
    {"cut to its first page", [](std::string b) { return CutTo(std::move(b), 4096); },
     "it is cut short: 4096 bytes, but a segment ends at byte "},
    {"cut to its header", [](std::string b) { return CutTo(std::move(b), sizeof(ElfW(Ehdr))); },
     "it is cut short: its program headers lie past its end"},
    {"cut before its section table",
     [](std::string b) {
         const std::size_t length = b.size() - 1;
         return CutTo(std::move(b), length);
     },
     "it is cut short: its section header table lies past its end"},
    {"empty", [](std::string) { return std::string(); }, "it is not an ELF object"},
    {"junk", [](std::string) { return std::string("#!/bin/sh\necho not a module\n"); }, "it is not an ELF object"},
    {"of the other class", [](std::string b) { return Patched<unsigned char>(std::move(b), EI_CLASS, ELFCLASS32); },
     "it is an ELF object for another kind of machine"},
    {"for another machine",
     [](std::string b) { return Patched<ElfW(Half)>(std::move(b), offsetof(ElfW(Ehdr), e_machine), EM_S390); },
     "it is an ELF object for another kind of machine"},
    {"a relocatable object",
     [](std::string b) { return Patched<ElfW(Half)>(std::move(b), offsetof(ElfW(Ehdr), e_type), ET_REL); },
     "it is an ELF object but not a shared one"},
};

TEST(WindowModuleCheck, TheBuiltModuleIsWholeAndEveryBreakageIsNamed) {
    EXPECT_EQ(backends::WhyNotAWholeModule(TheModule()), "");
    const std::string module = ReadFileBytes(TheModule());
    TempDir folder;
    for (const Breakage& breakage : kBreakages) {
        const std::string copy = folder.File("noctivor-window.so");
        WriteFileBytes(copy, breakage.make(module));
        EXPECT_EQ(backends::WhyNotAWholeModule(copy).rfind(breakage.reason, 0), 0u)
            << breakage.what << ": " << backends::WhyNotAWholeModule(copy);
    }
    EXPECT_EQ(backends::WhyNotAWholeModule(folder.File("missing.so")), "No such file or directory");
    EXPECT_EQ(backends::WhyNotAWholeModule(folder.path().string()), "it is not a regular file");
}

TEST(WindowModuleCheck, OnlyAModuleOfTheProgramsOwnVersionIsTaken) {
    EXPECT_EQ(backends::WhyNotThisVersion(NOCTIVOR_PROJECT_VERSION), "");
    EXPECT_EQ(backends::WhyNotThisVersion(nullptr), "it carries no version mark, so it is not of this build");
    EXPECT_EQ(backends::WhyNotThisVersion("0.9.9"),
              "it is of version '0.9.9', the program of version " NOCTIVOR_PROJECT_VERSION);
    EXPECT_EQ(backends::WhyNotThisVersion("1\x1b[2J"),
              "it is of version '1'$'\\033''[2J', the program of version " NOCTIVOR_PROJECT_VERSION);
    EXPECT_EQ(backends::WhyNotThisVersion(NOCTIVOR_PROJECT_VERSION "-other").rfind("it is of version", 0), 0u);
}

// A copy of the program with a module beside it, as the build tree lays them
// out, and the terminal's module, which the run falls through to.
class BrokenModuleRunTest : public ::testing::Test {
protected:
    BrokenModuleRunTest() {
        WriteFileBytes(drive.File("DUSKVEIL.CFG"), PasswordFileBytes("DUSK", 12));
        fs::copy_file(NOCTIVOR_BINARY, program());
        fs::permissions(program(), fs::perms::owner_all);
        fs::copy_file(fs::path(NOCTIVOR_BINARY).parent_path() / "noctivor-terminal.so",
                      lone.File("noctivor-terminal.so"));
    }
    std::string program() const { return lone.File("noctivor"); }
    std::string module() const { return lone.File("noctivor-window.so"); }

    // Whether, with a display named but the window no use, a run in a terminal
    // shows the verify prompt there.
    bool FallsThroughToTheTerminal() {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        int master = -1, slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, slave, 0);
        posix_spawn_file_actions_adddup2(&actions, slave, 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const pid_t pid = Spawn({{"DISPLAY", ":0"},
                                 {"NOCTIVOR_SDL_VIDEODRIVER", "dummy"},
                                 {"TERM", "xterm-256color"},
                                 {"NOCTIVOR_DRIVE_C", drive.path().string()}},
                                actions, {}, false, program());
        posix_spawn_file_actions_destroy(&actions);
        close(slave);
        std::string shown;
        ReadTerminalUntil(master, shown, "CURRENT");
        kill(pid, SIGTERM);
        int status = 0;
        for (int wait = 0; wait < 500 && waitpid(pid, &status, WNOHANG) == 0; ++wait) {
            char buffer[4096];
            while (read(master, buffer, sizeof buffer) > 0) {
            }  // keeps the output flowing while the screen is given back
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        close(master);
        return shown.find("CURRENT") != std::string::npos && WIFEXITED(status) && WEXITSTATUS(status) == 4;
    }

    TempDir lone;
    TempDir drive;
};

TEST_F(BrokenModuleRunTest, ABrokenModuleIsNoWindow) {
    const std::string real = ReadFileBytes(TheModule());
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"a module cut short", CutTo(real, 4096), "it is cut short"},
        {"junk", "not a module", "it is not an ELF object"},
        {"a module of another build", ReadFileBytes(NOCTIVOR_MODULE_OF_ANOTHER_BUILD),
         "it is of version '0.9.9-another-build', the program of version " NOCTIVOR_PROJECT_VERSION},
    };
    for (const Case& broken : cases) {
        WriteFileBytes(module(), broken.bytes);
        // Asked for by name: the report of a PC without a VGA, and a note naming the module.
        const ProgramResult named = RunProgram(
            {{"NOCTIVOR_DISPLAY", "window"}, {"NOCTIVOR_SDL_VIDEODRIVER", "dummy"}, {"NOCTIVOR_DRIVE_C", drive.path()}},
            "DUSK", {}, program());
        EXPECT_EQ(named.status, 1) << broken.what;
        EXPECT_EQ(named.out, kNoScreenReport) << broken.what;
        EXPECT_NE(named.err.find("the window's module cannot be loaded (" + Quoted(module()) + ": " + broken.reason),
                  std::string::npos)
            << broken.what << ": " << named.err;
        EXPECT_EQ(std::count(named.err.begin(), named.err.end(), '\n'), 1) << broken.what << ": " << named.err;
        // Not asked for: the terminal is used instead, without a word about the module.
        EXPECT_TRUE(FallsThroughToTheTerminal()) << broken.what;
    }
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), PasswordFileBytes("DUSK", 12));
}

}  // namespace
}  // namespace noctivor::testing
