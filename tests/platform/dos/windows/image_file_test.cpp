// Drive C: as a disk image on Windows: a change saved in place that mtools
// and fsck.fat then read, and the image refused, unchanged, while another
// handle has it open for writing or holds a lock on it, but not while one
// only reads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/image_drive.h"
#include "platform/dos/save_fixture.h"
#include "platform/services/failure_places.h"
#include "support/disk_images.h"
#include "support/fatal_failure.h"
#include "support/test_support.h"

namespace noctivor::platform::dos {
namespace {

const testing::DiskKind& Floppy() { return testing::DiskKinds().front(); }

// A handle another program would hold on the image.
class Held {
public:
    Held(const std::string& path, DWORD access, DWORD share)
        : handle_(CreateFileW(std::filesystem::path(path).wstring().c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Held() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

class WindowsImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = testing::MissingDiskTools();
        if (!missing.empty()) GTEST_SKIP() << missing;
        ASSERT_EQ(testing::MakeDisk(Floppy(), image), "");
        testing::WriteFileBytes(dir.File("old.cfg"), kOldBytes);
        ASSERT_TRUE(testing::CopyIn(Floppy(), image, dir.File("old.cfg"), "DUSKVEIL.CFG"));
    }

    // Loads the file as a run does, then saves the new bytes: the failure's message.
    std::string LoadAndSave() {
        DosFiles files{DriveMap(image)};
        return testing::MessageOf([&] {
            files.Open(1, kName, services::FileMode::kInput);
            files.ReadNumber(1);
            files.ReadText(1);
            files.Close(1);
            files.Open(1, kName, services::FileMode::kOutput);
            files.WriteLine(1, "55");
            files.WriteLine(1, "NEW");
            files.Close(1);
        });
    }

    testing::TempDir dir;
    const std::string image = dir.File("floppy.img");
};

TEST_F(WindowsImageTest, AChangeIsSavedInPlaceForMtoolsAndFsck) {
    EXPECT_EQ(LoadAndSave(), kReturned);
    EXPECT_EQ(testing::ReadOut(Floppy(), image, "DUSKVEIL.CFG").output, kNewBytes);
    const testing::CommandResult check = testing::CheckVolume(Floppy(), image);
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST_F(WindowsImageTest, AnotherProgramsWritingOrLockIsRefusedAndAReaderIsNot) {
    struct Case {
        const char* what;
        DWORD access;
        DWORD share;
        bool locks;
        const char* message;
        bool writing;  // refused as an image open for writing, not as one locked
    };
    const Case cases[] = {
        {"an emulator's writing handle", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false,
         "Permission denied", true},
        {"a handle that locks a range", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true, "Permission denied",
         false},
        {"a reader that lets others write", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false,
         kReturned, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = testing::ReadFileBytes(image);
        {
            Held other(image, c.access, c.share);
            ASSERT_NE(other.get(), INVALID_HANDLE_VALUE);
            OVERLAPPED at{};
            at.Offset = 100;
            if (c.locks) {
                ASSERT_TRUE(LockFileEx(other.get(), 0, 0, 8, 0, &at));
            }
            const auto refusal = testing::FailureOf([&] { ImageDrive(image).RefuseIfInUse(services::kPlaceOpenRead); });
            EXPECT_EQ(refusal ? refusal->message : std::string(kReturned), c.message);
            if (refusal) {
                ASSERT_TRUE(refusal->detail && refusal->detail->refusal);
                EXPECT_EQ(refusal->detail->refusal->kind, services::SaveRefusal::Kind::kImageInUse);
                EXPECT_EQ(refusal->detail->refusal->writing, c.writing);
                EXPECT_TRUE(refusal->detail->refusal->inDiskImage);
                EXPECT_EQ(refusal->detail->hostPath, image);
            }
            EXPECT_EQ(LoadAndSave(), c.message);
            if (c.locks) UnlockFileEx(other.get(), 0, 8, 0, &at);
        }
        if (c.message == std::string(kReturned)) {
            EXPECT_EQ(testing::ReadOut(Floppy(), image, "DUSKVEIL.CFG").output, kNewBytes);
        } else {
            EXPECT_TRUE(testing::ReadFileBytes(image) == before) << "the image is left as it was";
        }
    }
}

}  // namespace
}  // namespace noctivor::platform::dos
