// dlopen runs a module's constructors, so the loader looks, before it maps a
// module, at who could have put it where it lies, and reads its version from
// the file itself. A stranger's module (this build's version note, and a
// constructor that leaves a mark) planted where the install's folder would be
// must never run in another user's run; the planter's own run, and a module
// that root or the running user put in a folder no one else may write, still do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "backends/window_module_check.h"
#include "backends/window_module_loader.h"
#include "shared/quoted_text.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace noctivor::testing {
namespace {

namespace fs = std::filesystem;

// An install's layout in a folder of its own: the program in bin/, the module
// where the program looks for it in the install's folder.
class PlantedModuleTest : public ::testing::Test {
protected:
    PlantedModuleTest() {
        fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(root.path() / "bin");
        fs::copy_file(NOCTIVOR_BINARY, program());
        for (const TempDir* open : {&drive, &marks}) fs::permissions(open->path(), fs::perms::all);
        WriteFileBytes(drive.File("DUSKVEIL.CFG"), PasswordFileBytes("DUSK", 12));
        fs::permissions(drive.File("DUSKVEIL.CFG"), fs::perms::all);
    }
    fs::path program() const { return root.path() / "bin" / "noctivor"; }
    fs::path module() const { return backends::WindowModuleCandidates((root.path() / "bin").string())[1]; }
    // The folder above the module's own (lib/, or lib/ARCH/).
    fs::path libraries() const { return module().parent_path().parent_path(); }

    // A window run of the copy, by root or by nobody; true when the planted
    // module's code ran in it. `err` receives what it said.
    bool ModuleRanIn(bool asNobody, std::string& err) {
        const std::string mark = marks.File("ran");
        fs::remove(mark);
        const std::map<std::string, std::string> environment{{"NOCTIVOR_DISPLAY", "window"},
                                                             {"NOCTIVOR_SDL_VIDEODRIVER", "dummy"},
                                                             {"NOCTIVOR_DRIVE_C", drive.path().string()},
                                                             {"NOCTIVOR_TEST_PLANTED_MARK", mark}};
        const ProgramResult result =
            asNobody ? RunProgram(environment, "DUSK",
                                  {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                                   "--clear-groups", program().string()},
                                  "/usr/bin/setpriv")
                     : RunProgram(environment, "DUSK", {}, program().string());
        err = result.err;
        EXPECT_EQ(result.status, 1) << "no window module of use: " << result.err;
        return fs::exists(mark);
    }

    TempDir root;
    TempDir drive;
    TempDir marks;
};

// Makes the folders down to the module's and puts the planted module there, as the calling user.
bool Plant(const fs::path& module) {
    std::error_code failed;
    fs::create_directories(module.parent_path(), failed);
    return !failed && fs::copy_file(NOCTIVOR_PLANTED_WINDOW_MODULE, module, failed) && !failed;
}

const fs::perms kShared = fs::perms::all;                          // 0777
const fs::perms kSticky = fs::perms::all | fs::perms::sticky_bit;  // 1777, as /tmp
const fs::perms kPlain = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                         fs::perms::others_exec;  // 0755

TEST_F(PlantedModuleTest, OnlyAModulePutWhereNoOtherUserCouldHaveWrittenRuns) {
    if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    struct Case {
        const char* what;
        std::function<bool()> lay;  // lays the module out; false when that failed
        bool runByNobody;
        std::string refusal;  // empty: the module's code runs
    };
    const auto byRoot = [this](fs::perms lib) {
        return [this, lib] {
            if (!Plant(module())) return false;
            fs::permissions(libraries(), lib);
            return true;
        };
    };
    const auto byNobody = [this](fs::perms lib) {
        return [this, lib] {
            fs::create_directories(libraries());
            fs::permissions(libraries(), lib);
            return RunAsNobody([this] { return Plant(module()) ? "planted" : ""; }) == std::string("planted");
        };
    };
    const std::string lib = fs::weakly_canonical(libraries()).string();
    const std::string own = fs::weakly_canonical(module().parent_path()).string();
    const Case cases[] = {
        {"root's, run by root", byRoot(kPlain), false, ""},
        {"root's, run by nobody", byRoot(kPlain), true, ""},
        {"nobody's in a shared folder, run by nobody", byNobody(kSticky), true, ""},
        {"nobody's in a shared folder, run by root", byNobody(kSticky), false,
         "its folder " + QuotedAlways(own) + " belongs to user nobody, who could have put any code there"},
        {"planted in a folder every user may write, run by root", byNobody(kShared), false,
         "its folder " + QuotedAlways(lib) + " may be written by every user"},
        {"root's in a folder every user may write, run by nobody", byRoot(kShared), true,
         "its folder " + QuotedAlways(lib) + " may be written by every user"},
        {"root's, given to nobody, run by root",
         [&] { return byRoot(kPlain)() && chown(module().c_str(), kNobody, kNobody) == 0; }, false,
         "it belongs to user nobody, who could have put any code there"},
        {"root's, writable by its group",
         [&] {
             if (!byRoot(kPlain)()) return false;
             fs::permissions(module(), fs::perms::group_write, fs::perm_options::add);
             return true;
         },
         true, "it may be written by its group"},
    };
    for (const Case& c : cases) {
        fs::remove_all(root.path() / "lib");
        ASSERT_TRUE(c.lay()) << c.what;
        std::string err;
        const bool ran = ModuleRanIn(c.runByNobody, err);
        if (c.refusal.empty()) {
            EXPECT_TRUE(ran) << c.what << ": " << err;
            // It ran, and then was found to lack the window's entry.
            EXPECT_NE(err.find(Quoted(module().string()) + ": no noctivor_start_window_backend"), std::string::npos)
                << c.what << ": " << err;
        } else {
            EXPECT_FALSE(ran) << c.what << ": the planted code ran";
            EXPECT_NE(err.find(Quoted(module().string()) + ": " + c.refusal), std::string::npos)
                << c.what << ": " << err;
        }
    }
}

TEST_F(PlantedModuleTest, AModuleOfNoVersionOfOursNeverRunsItsCode) {
    // Its version note's owner changed: to the loader it has no version mark.
    ASSERT_TRUE(Plant(module()));
    std::string bytes = ReadFileBytes(module().string());
    const std::size_t owner =
        bytes.find(std::string("noctivor\0\0\0\0" NOCTIVOR_PROJECT_VERSION, 12 + sizeof NOCTIVOR_PROJECT_VERSION - 1));
    ASSERT_NE(owner, std::string::npos) << "the planted module carries the note";
    bytes[owner + 7] = 'x';
    WriteFileBytes(module().string(), bytes);
    std::string err;
    EXPECT_FALSE(ModuleRanIn(false, err)) << "dlopen ran its constructor";
    EXPECT_NE(err.find(Quoted(module().string()) + ": it carries no version mark, so it is not of this build"),
              std::string::npos)
        << err;
    EXPECT_EQ(backends::ModuleVersionNote(NOCTIVOR_PLANTED_WINDOW_MODULE), NOCTIVOR_PROJECT_VERSION);
    EXPECT_EQ(backends::ModuleVersionNote(NOCTIVOR_MODULE_OF_ANOTHER_BUILD), "0.9.9-another-build");
}

}  // namespace
}  // namespace noctivor::testing
