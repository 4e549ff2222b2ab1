// Whole runs of the real program with drive C: as a disk image made by
// dosfstools and sfdisk: a change and a first file on every kind of disk, by
// -C, by PATH and by NOCTIVOR_DRIVE_C, each checked with fsck.fat and read
// back with mtools; damaged images refused; and an image that another
// process has open for writing refused before any key, and again before the save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "support/disk_images.h"
#include "support/process_wait.h"
#include "support/program_driver.h"
#include "support/test_support.h"

namespace noctivor::testing {
namespace {

namespace fs = std::filesystem;

const std::string kStored = PasswordFileBytes("ABC", 5);

enum class Naming { kOption, kPath, kVariable };

class DiskImageRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = MissingDiskTools();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }
    std::string Made(const DiskKind& kind) {
        const std::string image = dir.File(std::string(kind.name) + std::to_string(++made_) + ".img");
        EXPECT_EQ(MakeDisk(kind, image), "");
        return image;
    }
    void Put(const DiskKind& kind, const std::string& image, const std::string& name, const std::string& bytes) {
        const std::string host = dir.File("put.bin");
        WriteFileBytes(host, bytes);
        ASSERT_TRUE(CopyIn(kind, image, host, name));
    }
    ProgramResult Run(const std::string& image, Naming naming, const std::string& keys, bool create = false) {
        std::map<std::string, std::string> environment{{"NOCTIVOR_DISPLAY", "headless"}};
        std::vector<std::string> arguments;
        if (create) arguments.push_back("--create");
        switch (naming) {
            case Naming::kOption:
                arguments.insert(arguments.end(), {"-C", image});
                break;
            case Naming::kPath:
                arguments.push_back(image);
                break;
            case Naming::kVariable:
                environment["NOCTIVOR_DRIVE_C"] = image;
                break;
        }
        return RunProgram(environment, keys, arguments);
    }
    // The password C:\DUSKVEIL.CFG of the image holds, read out with mtools.
    ByteString PasswordIn(const DiskKind& kind, const std::string& image) {
        const TempDir out;
        const CommandResult copied =
            RunCommand("mcopy " + Mtools(kind, image) + " ::DUSKVEIL.CFG '" + out.File("DUSKVEIL.CFG") + "'");
        if (copied.status != 0) return "(" + copied.output + ")";
        return StoredPasswordIn(out.path().string());
    }

    TempDir dir;
    int made_ = 0;
};

TEST_F(DiskImageRunTest, AChangeAndAFirstFileOnEveryKindOfDiskByEachWayOfNamingIt) {
    int turn = 0;
    for (const DiskKind& kind : DiskKinds()) {
        for (const Naming naming : {Naming::kOption, Naming::kPath, Naming::kVariable}) {
            SCOPED_TRACE(std::string(kind.name) + " named " + std::to_string(static_cast<int>(naming)));
            const std::string image = Made(kind);
            Put(kind, image, "OTHER.TXT", "another program's file\r\n");
            Put(kind, image, "DUSKVEIL.CFG", kStored);
            ASSERT_EQ(chmod(image.c_str(), 0640), 0);
            const std::uintmax_t size = fs::file_size(image);
            const ProgramResult changed = Run(image, naming, "ABCnew" + std::to_string(++turn) + "\r");
            EXPECT_EQ(changed.status, 0) << changed.out << changed.err;
            EXPECT_EQ(PasswordIn(kind, image), "NEW" + std::to_string(turn));
            EXPECT_EQ(ReadOut(kind, image, "OTHER.TXT").output, "another program's file\r\n");
            const CommandResult check = CheckVolume(kind, image);
            EXPECT_EQ(check.status, 0) << check.output;
            EXPECT_EQ(fs::file_size(image), size);
            struct stat info {};
            ASSERT_EQ(stat(image.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0640u);
            EXPECT_EQ(info.st_uid, geteuid());

            // --create where the file is there: refused, the image as it was.
            const std::string before = ReadFileBytes(image);
            const ProgramResult refused = Run(image, naming, "new9\r", true);
            EXPECT_EQ(refused.status, 5) << refused.out << refused.err;
            EXPECT_NE(refused.err.find("holds C:\\DUSKVEIL.CFG already"), std::string::npos) << refused.err;
            EXPECT_EQ(ReadFileBytes(image), before);

            const std::string fresh = Made(kind);
            Put(kind, fresh, "OTHER.TXT", "x");
            const ProgramResult created = Run(fresh, naming, "first1\r", true);
            EXPECT_EQ(created.status, 0) << created.out << created.err;
            EXPECT_EQ(PasswordIn(kind, fresh), "FIRST1");
            const CommandResult freshCheck = CheckVolume(kind, fresh);
            EXPECT_EQ(freshCheck.status, 0) << freshCheck.output;
            fs::remove(image);
            fs::remove(fresh);
        }
    }
}

TEST_F(DiskImageRunTest, DamagedImagesEndTheRunWithTheReportAndANoteAndStayUntouched) {
    const DiskKind& floppy = DiskKinds().front();
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
        const char* report;
        const char* note;
    };
    const Case cases[] = {
        {"an empty file", [](std::string& i) { i.clear(); }, "Disk-media error", "the image is empty"},
        {"random bytes",
         [](std::string& i) {
             for (std::size_t at = 0; at < i.size(); ++at) i[at] = static_cast<char>(at * 2654435761u >> 13);
         },
         "Disk-media error", "neither a FAT volume"},
        {"zero sectors per cluster", [](std::string& i) { i[13] = 0; }, "Disk-media error", "sectors per cluster 0"},
        {"cut short", [](std::string& i) { i.resize(i.size() / 3); }, "Disk-media error", "cut short"},
        // The first file's entry is the first of the root (sector 19 of a floppy).
        {"an entry claiming 4 GiB",
         [](std::string& i) {
             for (int b = 0; b < 4; ++b) i[19 * 512 + 28 + b] = static_cast<char>(0xFF);
         },
         "Device I/O error", "claims 4294967295 bytes"},
        {"a chain that loops",
         [](std::string& i) {
             // Its clusters are 2, 3, ...: cluster 3 leads back to 2, in both FATs.
             for (const int fat : {1, 10}) {
                 i[fat * 512 + 4] = static_cast<char>((i[fat * 512 + 4] & 0x0F) | 0x20);  // odd: the high 12 bits
                 i[fat * 512 + 5] = 0;
             }
         },
         "Device I/O error", "loops at cluster 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = Made(floppy);
        Put(floppy, image, "DUSKVEIL.CFG", kStored + std::string(2000, ' '));
        std::string bytes = ReadFileBytes(image);
        c.change(bytes);
        WriteFileBytes(image, bytes);
        const ProgramResult result = Run(image, Naming::kOption, "ABCnew1\r");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, std::string("\n") + c.report + " in module NOCTIVOR at address 1F3A:0120\n");
        EXPECT_NE(result.err.find(image), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.note), std::string::npos) << result.err;
        EXPECT_EQ(ReadFileBytes(image), bytes);
    }
}

TEST_F(DiskImageRunTest, AnImageOpenForWritingElsewhereIsRefusedBeforeAnyKeyAndBeforeTheSave) {
    const DiskKind& floppy = DiskKinds().front();
    const std::string image = Made(floppy);
    Put(floppy, image, "DUSKVEIL.CFG", kStored);
    const std::string before = ReadFileBytes(image);
    const std::string self = "process " + std::to_string(getpid());
    {
        // This test's own process holds it, as an emulator would; the keys
        // stay unread, so the run ends with 1, not 3 for input that ran out.
        const int holder = open(image.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        const ProgramResult result = Run(image, Naming::kOption, "ABCnew1\r");
        close(holder);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "\nPermission denied in module NOCTIVOR at address 1F3A:0120\n");
        EXPECT_NE(result.err.find("in use: " + self), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("open for writing"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("close it first"), std::string::npos) << result.err;
        EXPECT_EQ(ReadFileBytes(image), before);
    }
    {
        // Read-only, but under an open-file-description lock, as QEMU holds its images.
        const int holder = open(image.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &lock), 0);
        const ProgramResult result = Run(image, Naming::kPath, "ABCnew1\r");
        close(holder);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("in use: " + self), std::string::npos) << result.err;
        EXPECT_EQ(ReadFileBytes(image), before);
    }
    {
        // Opened only once the run has read its file and waits for its first key.
        const TempDir shots;
        HeldProgram program({{"NOCTIVOR_DISPLAY", "headless"},
                             {"NOCTIVOR_DRIVE_C", image},
                             {"NOCTIVOR_SCREENSHOTS", shots.path().string()}},
                            dir.File("out"));
        ASSERT_TRUE(WaitUntil([&] { return !fs::is_empty(shots.path()); }, std::chrono::seconds(20)));
        const int holder = open(image.c_str(), O_RDWR | O_CLOEXEC);
        program.Type("ABCnew1\r");
        const std::string task = "/proc/" + std::to_string(program.pid());
        ASSERT_TRUE(WaitUntil([&] { return TaskState(task) == 'Z'; }, std::chrono::seconds(20)));
        EXPECT_EQ(program.Stop(SIGKILL), 1);
        close(holder);
        EXPECT_EQ(ReadFileBytes(dir.File("out")), "\nPermission denied in module NOCTIVOR at address 1F3A:0260\n");
        EXPECT_EQ(ReadFileBytes(image), before);
    }
    // Let go, the same run goes through.
    const ProgramResult result = Run(image, Naming::kVariable, "ABCnew1\r");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(PasswordIn(floppy, image), "NEW1");
}

TEST_F(DiskImageRunTest, TwoRunsOnOneImageNeitherCountTheOtherAsAnEmulatorNorBothSave) {
    // Both read the file, then both save: the lock keeps the saves apart,
    // and the second finds the file changed since it read it.
    const DiskKind& floppy = DiskKinds().front();
    const std::string image = Made(floppy);
    Put(floppy, image, "DUSKVEIL.CFG", kStored);
    const TempDir shotsA, shotsB;
    HeldProgram a({{"NOCTIVOR_DISPLAY", "headless"},
                   {"NOCTIVOR_DRIVE_C", image},
                   {"NOCTIVOR_SCREENSHOTS", shotsA.path().string()}},
                  dir.File("a.out"));
    HeldProgram b({{"NOCTIVOR_DISPLAY", "headless"},
                   {"NOCTIVOR_DRIVE_C", image},
                   {"NOCTIVOR_SCREENSHOTS", shotsB.path().string()}},
                  dir.File("b.out"));
    ASSERT_TRUE(WaitUntil([&] { return !fs::is_empty(shotsA.path()) && !fs::is_empty(shotsB.path()); },
                          std::chrono::seconds(20)));
    a.Type("ABCnewa\r");
    b.Type("ABCnewb\r");
    const std::string taskA = "/proc/" + std::to_string(a.pid()), taskB = "/proc/" + std::to_string(b.pid());
    ASSERT_TRUE(
        WaitUntil([&] { return TaskState(taskA) == 'Z' && TaskState(taskB) == 'Z'; }, std::chrono::seconds(20)));
    const int statusA = a.Stop(SIGKILL), statusB = b.Stop(SIGKILL);
    EXPECT_EQ(std::min(statusA, statusB), 0);
    EXPECT_EQ(std::max(statusA, statusB), 1);
    const std::string refused = ReadFileBytes(dir.File(statusA == 1 ? "a.out" : "b.out"));
    EXPECT_EQ(refused, "\nPermission denied in module NOCTIVOR at address 1F3A:0260\n");
    EXPECT_EQ(PasswordIn(floppy, image), statusA == 0 ? "NEWA" : "NEWB");
    const CommandResult check = CheckVolume(floppy, image);
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST_F(DiskImageRunTest, AFileReadOnlyInTheImageIsSaidBeforeAnythingIsAsked) {
    // DOS's read-only attribute, as mattrib +r sets it: the save could not
    // be made, so the run ends before the first key (1, not 3 with the keys
    // unread), and the image is as it was.
    const DiskKind& floppy = DiskKinds().front();
    const std::string image = Made(floppy);
    Put(floppy, image, "DUSKVEIL.CFG", kStored);
    ASSERT_EQ(RunCommand("mattrib " + Mtools(floppy, image) + " +r ::DUSKVEIL.CFG").status, 0);
    const std::string before = ReadFileBytes(image);
    const ProgramResult result = Run(image, Naming::kOption, "ABCnew1\r");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "\nPath/File access error in module NOCTIVOR at address 1F3A:0220\n");
    EXPECT_NE(result.err.find("its DUSKVEIL.CFG is read-only (its DOS attribute)"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFileBytes(image), before);
}

}  // namespace
}  // namespace noctivor::testing
