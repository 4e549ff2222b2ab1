// Sequential files by number on the host: opening for reading and its
// failures, file numbers, DOS names that ignore case, and the messages of the
// errors that this machine cannot be made to give.
#include "platform/dos/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/dos/dos_errors.h"
#include "support/child_process.h"
#include "support/fatal_failure.h"
#include "support/test_support.h"

namespace noctivor::platform::dos {
namespace {

using testing::MessageOf;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr const char* kName = "C:\\DUSKVEIL.CFG";
constexpr const char* kReturned = "(returned)";

std::string OpenForReading(const std::string& driveC, const ByteString& name = kName) {
    DosFiles files{DriveMap(driveC)};
    return MessageOf([&] { files.Open(1, name, platform::services::FileMode::kInput); });
}

TEST(DosFilesReading, ReportsEachFailureTheHostCanGive) {
    TempDir drive;
    WriteFileBytes(drive.File("plain-file"), "x");
    std::filesystem::create_directory(drive.File("AS-DIR"));
    std::filesystem::create_directory(drive.File("AS-DIR/DUSKVEIL.CFG"));

    EXPECT_EQ(OpenForReading(drive.path().string()), "File not found");
    EXPECT_EQ(OpenForReading(drive.File("no-such-directory")), "Path not found");
    EXPECT_EQ(OpenForReading(drive.File("plain-file")), "Disk-media error");  // taken for a disk image
    EXPECT_EQ(OpenForReading(drive.path().string(), "C:\\NOSUCHDIR\\DUSKVEIL.CFG"), "Path not found");
    EXPECT_EQ(OpenForReading(drive.File("AS-DIR")), "Path/File access error");
    EXPECT_EQ(OpenForReading(drive.path().string(), "D:\\DUSKVEIL.CFG"), "Path not found");
    EXPECT_EQ(OpenForReading(drive.File("AS-DIR"), "C:\\..\\plain-file"), "Path not found");
}

TEST(DosFilesReading, RefusesAFileTheUserMayNotRead) {
    TempDir drive;
    std::filesystem::permissions(drive.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_exec);
    WriteFileBytes(drive.File("DUSKVEIL.CFG"), "55\r\nABC\r\n");
    chmod(drive.File("DUSKVEIL.CFG").c_str(), 0600);

    const auto message = testing::RunAsNobody([&] { return OpenForReading(drive.path().string()); });
    if (!message) GTEST_SKIP() << "cannot run a child as nobody here";
    EXPECT_EQ(*message, "Path/File access error");
}

TEST(DosFilesReading, ReportsNoFreeFileHandleAsFileNotFound) {
    TempDir drive;
    WriteFileBytes(drive.File("DUSKVEIL.CFG"), "55\r\nABC\r\n");
    // The sanitizers' first type check of a class needs a file handle of its
    // own; opening the file once makes those checks before the handles run out.
    ASSERT_EQ(OpenForReading(drive.path().string()), kReturned);
    const auto message = testing::RunWithNoFreeFileHandle([&] { return OpenForReading(drive.path().string()); });
    ASSERT_TRUE(message.has_value()) << "cannot lower the file limit here";
    EXPECT_EQ(*message, "File not found");
}

TEST(DosFilesReading, FindsANameThatDiffersOnlyInCase) {
    TempDir drive;
    WriteFileBytes(drive.File("duskveil.cfg"), "12\r\nlower\r\n");
    DosFiles files{DriveMap(drive.path().string())};
    files.Open(1, kName, platform::services::FileMode::kInput);
    EXPECT_EQ(files.ReadNumber(1), 12);
    EXPECT_EQ(files.ReadText(1), "lower");
    files.Close(1);

    // Where both spellings exist, the exact one is the file.
    WriteFileBytes(drive.File("DUSKVEIL.CFG"), "34\r\nUPPER\r\n");
    files.Open(1, kName, platform::services::FileMode::kInput);
    EXPECT_EQ(files.ReadNumber(1), 34);
    files.Close(1);
}

TEST(DosFilesNumbers, RefusesToOpenANumberTwiceAndIgnoresClosingOneNotOpen) {
    TempDir drive;
    WriteFileBytes(drive.File("DUSKVEIL.CFG"), "55\r\nABC\r\n");
    DosFiles files{DriveMap(drive.path().string())};

    EXPECT_EQ(MessageOf([&] {
                  files.Close(1);
                  files.Close(0);
                  files.Close(99);
              }),
              kReturned);
    files.Open(1, kName, platform::services::FileMode::kInput);
    EXPECT_EQ(MessageOf([&] { files.Open(1, kName, platform::services::FileMode::kInput); }), "File already open");
    EXPECT_EQ(MessageOf([&] { files.Open(1, kName, platform::services::FileMode::kOutput); }), "File already open");
    // The refused open left the first one working.
    EXPECT_EQ(files.ReadNumber(1), 55);
    files.Close(1);
    EXPECT_EQ(MessageOf([&] { files.Close(1); }), kReturned);
    EXPECT_EQ(MessageOf([&] { files.Open(1, kName, platform::services::FileMode::kInput); }), kReturned);
}

TEST(DosFilesWriting, WritesEachLineAsItsBytesThenCarriageReturnLineFeed) {
    TempDir drive;
    DosFiles files{DriveMap(drive.path().string())};
    std::string everyCode;
    for (int code = 0; code < 256; ++code) everyCode.push_back(static_cast<char>(code));
    const std::string longLine(300, 'W');

    files.Open(1, kName, platform::services::FileMode::kOutput);
    files.WriteLine(1, everyCode);
    files.WriteLine(1, "");
    files.WriteLine(1, longLine);
    // Nothing reaches the name before the close.
    EXPECT_FALSE(std::filesystem::exists(drive.File("DUSKVEIL.CFG")));
    files.Close(1);

    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), everyCode + "\r\n" + "\r\n" + longLine + "\r\n");
}

TEST(DosFilesWriting, CloseAllWritesEveryOpenFile) {
    TempDir drive;
    DosFiles files{DriveMap(drive.path().string())};
    files.Open(1, kName, platform::services::FileMode::kOutput);
    files.Open(2, "C:\\OTHER.TXT", platform::services::FileMode::kOutput);
    files.WriteLine(1, "one");
    files.WriteLine(2, "two");
    files.CloseAll();
    EXPECT_EQ(ReadFileBytes(drive.File("DUSKVEIL.CFG")), "one\r\n");
    EXPECT_EQ(ReadFileBytes(drive.File("OTHER.TXT")), "two\r\n");
}

TEST(DriveMapTest, MapsDriveCNamesUnderItsFolderAndNothingElse) {
    TempDir drive;
    WriteFileBytes(drive.File("Mixed.Cfg"), "");
    const std::string c = drive.path().string();
    struct Case {
        const char* dosName;
        std::optional<std::string> hostPath;
    } cases[] = {
        {"C:\\DUSKVEIL.CFG", c + "/DUSKVEIL.CFG"},
        {"c:\\duskveil.cfg", c + "/duskveil.cfg"},  // a name not there yet keeps its own spelling
        {"\\DUSKVEIL.CFG", c + "/DUSKVEIL.CFG"},
        {"C:\\MIXED.CFG", c + "/Mixed.Cfg"},  // an entry there keeps its spelling
        {"C:\\.\\DUSKVEIL.CFG", c + "/DUSKVEIL.CFG"},
        {"D:\\DUSKVEIL.CFG", std::nullopt},
        {"C:\\..\\DUSKVEIL.CFG", std::nullopt},  // never out of the drive's folder
    };
    for (const Case& row : cases) EXPECT_EQ(DriveMap(c).HostPath(row.dosName), row.hostPath) << row.dosName;
    // The program's own name maps wherever drive C: is, even a folder named oddly.
    for (const std::string folder : {"", "/", "rel/c", "/a b/\\c"}) {
        EXPECT_EQ(DriveMap(folder).HostPath(kName), folder + "/DUSKVEIL.CFG") << folder;
    }
}

// Rows of the failure table that this machine cannot be made to produce:
// sharing violations, missing media, hardware faults, handle exhaustion.
TEST(DosErrorMessages, FollowTheRunTimeLibrarysTable) {
    struct Row {
        int error;
        FileAccess access;
        bool fileExists;
        const char* message;
    } rows[] = {
        {ENOENT, FileAccess::kLoading, false, "File not found"},
        {EMFILE, FileAccess::kLoading, false, "File not found"},
        {ENFILE, FileAccess::kLoading, false, "File not found"},
        {ENOENT, FileAccess::kSaving, false, "Path not found"},
        {ENOTDIR, FileAccess::kLoading, false, "Path not found"},
        {ENOTDIR, FileAccess::kSaving, true, "Path not found"},
        {EAGAIN, FileAccess::kLoading, true, "Permission denied"},
        {EBUSY, FileAccess::kSaving, true, "Permission denied"},
        {ETXTBSY, FileAccess::kSaving, true, "Permission denied"},
        {EACCES, FileAccess::kLoading, true, "Path/File access error"},
        {EPERM, FileAccess::kSaving, true, "Path/File access error"},
        {EISDIR, FileAccess::kSaving, true, "Path/File access error"},
        {EMFILE, FileAccess::kSaving, false, "Too many files"},
        {ENOSPC, FileAccess::kSaving, false, "Too many files"},
        {ENOSPC, FileAccess::kSaving, true, "Disk full"},
        {EDQUOT, FileAccess::kSaving, true, "Disk full"},
        {EROFS, FileAccess::kSaving, true, "Permission denied"},
        {ENOMEDIUM, FileAccess::kLoading, true, "Disk not ready"},
        {EMEDIUMTYPE, FileAccess::kLoading, true, "Disk-media error"},
        {EIO, FileAccess::kSaving, true, "Device fault"},
        {ENXIO, FileAccess::kLoading, true, "Device unavailable"},
        {ENODEV, FileAccess::kSaving, true, "Device unavailable"},
        {EIO, FileAccess::kLoading, true, "Device I/O error"},
        {EOVERFLOW, FileAccess::kLoading, true, "Device I/O error"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DosMessageForErrno(row.error, row.access, row.fileExists), row.message)
            << "errno " << row.error << (row.access == FileAccess::kSaving ? " saving" : " loading");
    }
}

}  // namespace
}  // namespace noctivor::platform::dos
