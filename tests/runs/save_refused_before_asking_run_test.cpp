// Whole runs whose save cannot be made: a read-only file, a folder the user
// may not write, a write-protected disk. Each is said before the screen is
// taken and any key read, as passwd refuses before it asks: with standard
// input at its end the status is 1, not 3 (input ended), the report on
// standard output is the one the save would have ended with, and the note
// names the file and the reason. A save that can be made still waits for keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/child_process.h"
#include "support/disk_images.h"
#include "support/small_tmpfs.h"
#include "support/test_support.h"

namespace noctivor::testing {
namespace {

namespace fs = std::filesystem;

const std::string kStored = PasswordFileBytes("ABC", 5);
const std::string kAccessReport = "\nPath/File access error in module NOCTIVOR at address 1F3A:0220\n";
const std::string kWriteProtectedReport = "\nPermission denied in module NOCTIVOR at address 1F3A:0220\n";

struct Drive {
    fs::path folder;
    bool create = false;  // --create: the file is not there yet
};

// A headless run with no keys at all and the screenshots on, so that taking
// the screen shows; as nobody when asked. Nothing when it cannot be run so.
std::optional<ProgramResult> RunWithoutKeys(const Drive& drive, const fs::path& shots, bool asNobody) {
    std::vector<std::string> arguments{"-C", drive.folder.string()};
    if (drive.create) arguments.push_back("--create");
    const std::map<std::string, std::string> environment{{"NOCTIVOR_DISPLAY", "headless"},
                                                         {"NOCTIVOR_SCREENSHOTS", shots.string()}};
    if (!asNobody) return RunProgram(environment, "", arguments);
    // The child's result comes back as text: the status, then out and err.
    const auto text = RunAsNobody([&] {
        const ProgramResult result = RunProgram(environment, "", arguments);
        return std::to_string(result.status) + "\n" + std::to_string(result.out.size()) + "\n" + result.out +
               result.err;
    });
    if (!text) return std::nullopt;
    ProgramResult result;
    const std::size_t statusEnd = text->find('\n');
    const std::size_t sizeEnd = text->find('\n', statusEnd + 1);
    result.status = std::stoi(text->substr(0, statusEnd));
    const std::size_t outSize = std::stoul(text->substr(statusEnd + 1, sizeEnd - statusEnd - 1));
    result.out = text->substr(sizeEnd + 1, outSize);
    result.err = text->substr(sizeEnd + 1 + outSize);
    return result;
}

class SaveRefusedBeforeAskingRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::permissions(shots.path(), fs::perms::all);  // nobody's runs write there too
        fs::permissions(place.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }

    // Runs the case; the file (or its absence) must be as it was.
    void ExpectRefusedAtOnce(const Drive& drive, bool asNobody, const std::string& report, const std::string& note) {
        const std::string file = (drive.folder / "DUSKVEIL.CFG").string();
        const auto result = RunWithoutKeys(drive, shots.path(), asNobody);
        if (!result) GTEST_SKIP() << "cannot run a child as nobody here";
        EXPECT_EQ(result->status, 1) << "3 would mean it waited for a key";
        EXPECT_EQ(result->out, report);
        EXPECT_EQ(result->err, "noctivor: " + file + ": " + note + "\n");
        EXPECT_TRUE(fs::is_empty(shots.path())) << "the screen was taken";
        if (drive.create) {
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_EQ(ReadFileBytes(file), kStored);
        }
        EXPECT_EQ(DirectoryEntries(drive.folder).size(), drive.create ? 0u : 1u) << "nothing left beside it";
    }

    TempDir place;
    TempDir shots;
};

TEST_F(SaveRefusedBeforeAskingRunTest, AReadOnlyFileIsSaidAtOnceForRootToo) {
    const fs::path folder = place.path() / "c";
    fs::create_directory(folder);
    WriteFileBytes((folder / "DUSKVEIL.CFG").string(), kStored);
    chmod((folder / "DUSKVEIL.CFG").c_str(), 0444);
    ExpectRefusedAtOnce({folder}, false, kAccessReport,
                        "Permission denied; the file is read-only (chmod u+w makes it writable)");
    // Behind a link, the file the link leads to is the one named.
    const fs::path linked = place.path() / "linked";
    fs::create_directory(linked);
    fs::create_symlink(folder / "DUSKVEIL.CFG", linked / "DUSKVEIL.CFG");
    const auto result = RunWithoutKeys({linked}, shots.path(), false);
    EXPECT_EQ(result->status, 1);
    EXPECT_EQ(result->out, kAccessReport);
    EXPECT_EQ(result->err, "noctivor: " + (folder / "DUSKVEIL.CFG").string() +
                               ": Permission denied; the file is read-only (chmod u+w makes it writable)\n");
}

TEST_F(SaveRefusedBeforeAskingRunTest, AFolderThatCannotBeWrittenIsSaidAtOnce) {
    // nobody's own folder, which nobody made read-only: the file may be
    // written, but the save writes a file beside it first.
    const fs::path folder = place.path() / "c";
    fs::create_directory(folder);
    WriteFileBytes((folder / "DUSKVEIL.CFG").string(), kStored);
    chmod((folder / "DUSKVEIL.CFG").c_str(), 0666);
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    chmod(folder.c_str(), 0555);
    const std::string beside =
        "Permission denied; the save needs to write a file beside it, and " + folder.string() + " cannot be written";
    ExpectRefusedAtOnce({folder}, true, kAccessReport, beside);
    // A first file there cannot be made either.
    const fs::path empty = place.path() / "empty";
    fs::create_directory(empty);
    ASSERT_EQ(chown(empty.c_str(), kNobody, kNobody), 0);
    chmod(empty.c_str(), 0555);
    ExpectRefusedAtOnce(
        {empty, true}, true, kAccessReport,
        "Permission denied; the save needs to write a file beside it, and " + empty.string() + " cannot be written");
}

TEST_F(SaveRefusedBeforeAskingRunTest, AWriteProtectedDiskIsSaidAtOnce) {
    SmallTmpfs disk(place.path() / "disk", "size=64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.problem;
    const fs::path folder = disk.path() / "c";
    fs::create_directory(folder);
    WriteFileBytes((folder / "DUSKVEIL.CFG").string(), kStored);
    fs::create_directory(disk.path() / "empty");
    if (!disk.MakeReadOnly()) GTEST_SKIP() << disk.problem;
    const std::string note = "Read-only file system; the disk is mounted read-only";
    ExpectRefusedAtOnce({folder}, false, kWriteProtectedReport, note);
    ExpectRefusedAtOnce({disk.path() / "empty", true}, false, kWriteProtectedReport, note);
}

TEST_F(SaveRefusedBeforeAskingRunTest, AnImageThatCannotBeWrittenIsSaidAtOnce) {
    // Drive C: as a disk image, which is saved in place: on a write-protected
    // disk, and one that nobody may write.
    if (const std::string missing = MissingDiskTools(); !missing.empty()) GTEST_SKIP() << missing;
    SmallTmpfs disk(place.path() / "disk", "size=2m");
    if (!disk.mounted()) GTEST_SKIP() << disk.problem;
    const DiskKind& floppy = DiskKinds().front();
    const std::string image = (disk.path() / "c.img").string();
    ASSERT_EQ(MakeDisk(floppy, image), "");
    WriteFileBytes((place.path() / "stored").string(), kStored);
    ASSERT_TRUE(CopyIn(floppy, image, (place.path() / "stored").string(), "DUSKVEIL.CFG"));
    const std::string before = ReadFileBytes(image);
    chmod(disk.path().c_str(), 0755);
    chmod(image.c_str(), 0644);
    const auto asNobody = RunWithoutKeys({image}, shots.path(), true);
    if (asNobody) {
        EXPECT_EQ(asNobody->status, 1);
        EXPECT_EQ(asNobody->out, kAccessReport);
        EXPECT_EQ(asNobody->err.rfind("noctivor: " + image + ": Permission denied", 0), 0u) << asNobody->err;
        EXPECT_TRUE(fs::is_empty(shots.path())) << "the screen was taken";
    }
    if (!disk.MakeReadOnly()) GTEST_SKIP() << disk.problem;
    const auto result = RunWithoutKeys({image}, shots.path(), false);
    EXPECT_EQ(result->status, 1) << "3 would mean it waited for a key";
    EXPECT_EQ(result->out, kWriteProtectedReport);
    EXPECT_EQ(result->err, "noctivor: " + image + ": Read-only file system; the disk is mounted read-only\n");
    EXPECT_TRUE(fs::is_empty(shots.path())) << "the screen was taken";
    EXPECT_EQ(ReadFileBytes(image), before);
}

TEST_F(SaveRefusedBeforeAskingRunTest, ASaveThatCanBeMadeStillWaitsForTheKeys) {
    // The same runs where the save can be made: they take the screen and end
    // when the keys run out, for nobody in a folder of nobody's too.
    const fs::path folder = place.path() / "c";
    fs::create_directory(folder);
    WriteFileBytes((folder / "DUSKVEIL.CFG").string(), kStored);
    for (const bool asNobody : {false, true}) {
        if (asNobody) {
            ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(chown((folder / "DUSKVEIL.CFG").c_str(), kNobody, kNobody), 0);
        }
        for (const bool create : {false, true}) {
            const fs::path drive = create ? place.path() / ("new" + std::to_string(asNobody)) : folder;
            if (create) {
                fs::create_directory(drive);
                if (asNobody) {
                    ASSERT_EQ(chown(drive.c_str(), kNobody, kNobody), 0);
                }
            }
            const auto result = RunWithoutKeys({drive, create}, shots.path(), asNobody);
            if (!result) GTEST_SKIP() << "cannot run a child as nobody here";
            EXPECT_EQ(result->status, 3) << "asNobody " << asNobody << " create " << create << result->err;
            EXPECT_FALSE(fs::is_empty(shots.path())) << "the screen was not taken";
            fs::remove_all(shots.path());
            fs::create_directory(shots.path());
            fs::permissions(shots.path(), fs::perms::all);
        }
    }
}

}  // namespace
}  // namespace noctivor::testing
