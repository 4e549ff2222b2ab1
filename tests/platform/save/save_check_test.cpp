// The check made before a run asks for anything: it refuses only what the
// save itself would refuse for certain, and leaves every other answer (a
// missing file, a folder where the file should be) to the read or the save.
#include "platform/save/save_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/save/atomic_file_writer.h"
#include "platform/services/failure_places.h"
#include "support/child_process.h"
#include "support/small_tmpfs.h"
#include "support/test_support.h"

namespace noctivor::platform::save {
namespace {

namespace fs = std::filesystem;
using noctivor::testing::TempDir;

struct CheckCase {
    const char* what;
    std::function<void(const fs::path& folder)> prepare;
    bool firstFile;
    int error;  // 0: the save may go ahead
};
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.what; }

class SaveCheckTest : public ::testing::TestWithParam<CheckCase> {};

void WriteTheFile(const fs::path& folder) {
    noctivor::testing::WriteFileBytes((folder / "DUSKVEIL.CFG").string(), "5\r\nX\r\n");
}
void WriteTheFileWithMode(const fs::path& folder, mode_t mode) {
    WriteTheFile(folder);
    chmod((folder / "DUSKVEIL.CFG").c_str(), mode);
}

TEST_P(SaveCheckTest, RefusesOnlyWhatTheSaveWouldRefuse) {
    const CheckCase& c = GetParam();
    TempDir drive;
    c.prepare(drive.path());
    const std::string path = (drive.path() / "DUSKVEIL.CFG").string();
    const auto failure = SaveWouldFail(path, c.firstFile);
    EXPECT_EQ(failure ? failure->error : 0, c.error);
    if (!failure) return;
    EXPECT_EQ(failure->place, services::kPlaceOpenWrite);
    // The save itself fails in the same way, at the same place, and of the same file.
    try {
        if (c.firstFile) {
            AtomicFileWriter writer(path, AtomicFileWriter::MustBeAbsent{});
            writer.Append("5\r\nY\r\n");
            writer.Commit();
        } else {
            AtomicFileWriter writer(path, std::nullopt);
            writer.Append("5\r\nY\r\n");
            writer.Commit();
        }
        ADD_FAILURE() << "the save went through";
    } catch (const SaveFailure& saved) {
        EXPECT_EQ(saved.error, failure->error);
        EXPECT_EQ(saved.fileExists, failure->fileExists);
        EXPECT_EQ(saved.place, failure->place);
        EXPECT_EQ(saved.hostPath, failure->hostPath);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveCheckTest,
    ::testing::Values(
        CheckCase{"a writable file", [](const fs::path& f) { WriteTheFileWithMode(f, 0600); }, false, 0},
        CheckCase{"a file with one write bit", [](const fs::path& f) { WriteTheFileWithMode(f, 0420); }, false, 0},
        CheckCase{"a read-only file", [](const fs::path& f) { WriteTheFileWithMode(f, 0444); }, false, EACCES},
        CheckCase{"a file without any bit", [](const fs::path& f) { WriteTheFileWithMode(f, 0000); }, false, EACCES},
        CheckCase{"a link to a read-only file",
                  [](const fs::path& f) {
                      fs::create_directory(f / "elsewhere");
                      WriteTheFileWithMode(f / "elsewhere", 0444);
                      fs::create_symlink(f / "elsewhere" / "DUSKVEIL.CFG", f / "DUSKVEIL.CFG");
                  },
                  false, EACCES},
        CheckCase{"no file: the read says so", [](const fs::path&) {}, false, 0},
        CheckCase{"a folder at the name: the read says so",
                  [](const fs::path& f) { fs::create_directory(f / "DUSKVEIL.CFG"); }, false, 0},
        CheckCase{"a first file in a writable folder", [](const fs::path&) {}, true, 0},
        CheckCase{"a first file where one is: refused elsewhere",
                  [](const fs::path& f) { WriteTheFileWithMode(f, 0444); }, true, 0}));

TEST(SaveCheckOfTheDiskTest, AWriteProtectedDiskIsRefusedForAFileAndAFirstFile) {
    TempDir place;
    noctivor::testing::SmallTmpfs disk(place.path() / "disk", "size=64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.problem;
    WriteTheFile(disk.path());
    fs::create_directory(disk.path() / "empty");
    if (!disk.MakeReadOnly()) GTEST_SKIP() << disk.problem;
    const auto file = SaveWouldFail((disk.path() / "DUSKVEIL.CFG").string(), false);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->error, EROFS);
    EXPECT_TRUE(file->fileExists);
    const auto first = SaveWouldFail((disk.path() / "empty" / "DUSKVEIL.CFG").string(), true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->error, EROFS);
    EXPECT_FALSE(first->fileExists);
}

TEST(SaveCheckOfTheDiskTest, AFolderThatCannotBeWrittenIsRefusedOnlyForThoseWhoCannot) {
    TempDir drive;
    WriteTheFileWithMode(drive.path(), 0666);
    chmod(drive.path().c_str(), 0555);
    const std::string path = (drive.path() / "DUSKVEIL.CFG").string();
    EXPECT_FALSE(SaveWouldFail(path, false)) << "root may write any folder";
    const auto errors = noctivor::testing::RunAsNobody([&] {
        const auto file = SaveWouldFail(path, false);
        const auto first = SaveWouldFail((drive.path() / "OTHER.CFG").string(), true);
        return std::to_string(file ? file->error : 0) + " " + std::to_string(first ? first->error : 0);
    });
    chmod(drive.path().c_str(), 0700);
    if (!errors) GTEST_SKIP() << "cannot run a child as nobody here";
    EXPECT_EQ(*errors, std::to_string(EACCES) + " " + std::to_string(EACCES));
}

}  // namespace
}  // namespace noctivor::platform::save
