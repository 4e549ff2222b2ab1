// The image drive's refusals of a save, as the facts it returns for the app
// to word: the image's file changed or made since this run looked, another
// run's save holding the image's lock throughout the wait, and another
// program that has the image open for writing or locked. Each leaves the
// image as it was.
#include "platform/dos/image_drive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/failure_places.h"
#include "support/disk_images.h"
#include "support/fatal_failure.h"
#include "support/process_wait.h"
#include "support/test_support.h"

namespace noctivor::platform::dos {
namespace {

using services::SaveRefusal;
using Kind = SaveRefusal::Kind;

const ByteString kDosName = "C:\\DUSKVEIL.CFG";
const ByteString kNewBytes = "55\r\nNEW\r\n";

class ImageDriveRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = testing::MissingDiskTools();
        if (!missing.empty()) GTEST_SKIP() << missing;
        ASSERT_EQ(testing::MakeDisk(Floppy(), image), "");
    }
    static const testing::DiskKind& Floppy() { return testing::DiskKinds().front(); }

    // C:\DUSKVEIL.CFG in the image made to hold `bytes`, as another program would write it.
    void Put(const std::string& bytes) {
        const std::string host = dir.File("put.bin");
        testing::WriteFileBytes(host, bytes);
        ASSERT_EQ(testing::RunCommand("mcopy -o " + testing::Mtools(Floppy(), image) + " '" + host + "' ::DUSKVEIL.CFG")
                      .status,
                  0);
    }

    // The file read through the drive, as a run reads it before its save.
    LoadedImageFile Loaded() const {
        LoadedImageFile loaded;
        const auto input = drive.OpenForReading(kDosName, loaded);
        while (input->Next() >= 0) {
        }
        return loaded;
    }

    // The refusal `call` ends with, which must be the image's own: nothing
    // when it returned or failed otherwise.
    std::optional<SaveRefusal> RefusalOf(const std::function<void()>& call) const {
        const auto failure = testing::FailureOf(call);
        if (!failure || !failure->detail || !failure->detail->refusal) return std::nullopt;
        EXPECT_EQ(failure->message, "Permission denied");
        EXPECT_EQ(failure->detail->hostPath, image);
        EXPECT_TRUE(failure->detail->refusal->inDiskImage);
        return failure->detail->refusal;
    }

    void Save(const LoadedImageFile* loaded, bool mustBeAbsent) const {
        std::vector<services::FileWarning> warnings;
        drive.Save(kDosName, kNewBytes, loaded, mustBeAbsent, warnings);
    }

    testing::TempDir dir;
    std::string image = dir.File("c.img");
    ImageDrive drive{image};
};

TEST_F(ImageDriveRefusalTest, AFileChangedOrMadeSinceTheRunLookedIsRefusedAsSuch) {
    Put("61\r\nOLD-PASSWORD\r\n");
    const LoadedImageFile loaded = Loaded();
    Put("61\r\nOTHER-PASSWORD\r\n");
    const std::string changed = testing::ReadFileBytes(image);
    const auto refusal = RefusalOf([&] { Save(&loaded, false); });
    ASSERT_TRUE(refusal) << "a save over a file changed since it was read";
    EXPECT_EQ(refusal->kind, Kind::kChangedMeanwhile);
    EXPECT_EQ(testing::ReadFileBytes(image), changed);

    // A first file, where one now stands: refused when the save begins and at the save itself.
    for (const auto& [what, call] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"before the save", [&] { drive.CheckSaveMayBegin(kDosName, true); }},
             {"at the save", [&] { Save(nullptr, true); }}}) {
        const auto appeared = RefusalOf(call);
        ASSERT_TRUE(appeared) << what;
        EXPECT_EQ(appeared->kind, Kind::kAppearedMeanwhile) << what;
        EXPECT_EQ(testing::ReadFileBytes(image), changed) << what;
    }
}

TEST_F(ImageDriveRefusalTest, AnotherRunsSaveHoldingTheImageIsRefusedAsAnotherRun) {
    Put("61\r\nOLD-PASSWORD\r\n");
    const LoadedImageFile loaded = Loaded();
    const std::string before = testing::ReadFileBytes(image);
    {
        // Another run's save holds the image's lock throughout the wait.
        const int other = open(image.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        const auto refusal = RefusalOf([&] { Save(&loaded, false); });
        close(other);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->kind, Kind::kHeldByAnotherRun);
        EXPECT_FALSE(refusal->holder.has_value());
        EXPECT_EQ(testing::ReadFileBytes(image), before);
    }
    EXPECT_FALSE(testing::FailureOf([&] { Save(&loaded, false); }).has_value()) << "let go, the save goes through";
}

TEST_F(ImageDriveRefusalTest, AnotherProgramWithTheImageOpenIsNamedAndALockAloneIsSaid) {
    Put("61\r\nOLD-PASSWORD\r\n");
    const std::string before = testing::ReadFileBytes(image);
    {
        // A program of another name holding the image open for writing, as an emulator does.
        const pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            if (open(image.c_str(), O_RDWR) < 0) _exit(1);
            execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
            _exit(1);
        }
        const std::string task = "/proc/" + std::to_string(holder);
        const bool asleep =
            testing::WaitUntil([&] { return testing::ProcLine(task + "/comm") == "sleep"; }, std::chrono::seconds(20));
        const auto refusal =
            asleep ? RefusalOf([&] { drive.RefuseIfInUse(services::kPlaceOpenWrite); }) : std::optional<SaveRefusal>();
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        ASSERT_TRUE(asleep) << "the holder never ran";
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->kind, Kind::kImageInUse);
        ASSERT_TRUE(refusal->holder.has_value());
        EXPECT_EQ(refusal->holder->pid, holder);
        EXPECT_EQ(refusal->holder->command, "sleep");
        EXPECT_TRUE(refusal->writing);
    }
    {
        // Only a lock on it, whose holder the process table does not give (this process's own).
        const int locker = open(image.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(locker, 0);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(locker, F_OFD_SETLK, &lock), 0);
        const auto refusal = RefusalOf([&] { drive.RefuseIfInUse(services::kPlaceOpenWrite); });
        close(locker);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->kind, Kind::kImageInUse);
        EXPECT_FALSE(refusal->holder.has_value());
    }
    EXPECT_EQ(testing::ReadFileBytes(image), before);
    EXPECT_FALSE(testing::FailureOf([&] { drive.RefuseIfInUse(services::kPlaceOpenWrite); }).has_value())
        << "closed, the image is free";
}

}  // namespace
}  // namespace noctivor::platform::dos
