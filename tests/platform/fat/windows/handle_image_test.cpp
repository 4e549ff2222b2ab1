// A Windows file as a disk image's bytes: reads and writes land at their
// offsets, past 4 GiB too (the OVERLAPPED's high half), and nothing is read
// or written past the end.
#include "platform/fat/windows/handle_image.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/fat/volume_fault.h"
#include "support/test_support.h"

namespace noctivor::platform::fat {
namespace {

TEST(HandleImageTest, ReadsAndWritesAtOffsetsPastFourGibibytesAndNeverPastTheEnd) {
    testing::TempDir dir;
    const std::wstring path = std::filesystem::path(dir.File("large.img")).wstring();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 5 GiB that the host keeps sparse, with a mark at its start.
    const std::uint64_t size = 5ull << 30;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "start", 5, &written, nullptr));
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    {
        HandleImage image(file);
        EXPECT_EQ(image.Size(), size);
        const std::uint64_t distant = (4ull << 30) + 3;  // its low half is 3: a lost high half writes at the start
        image.Write(distant, "far", 3);
        image.Sync();
        char back[5] = {};
        image.Read(distant, back, 3);
        EXPECT_EQ(std::string(back, 3), "far");
        image.Read(0, back, 5);
        EXPECT_EQ(std::string(back, 5), "start");
        image.Read(size - 3, back, 3);
        EXPECT_EQ(std::string(back, 3), std::string(3, '\0'));
        for (const std::uint64_t offset : {size - 2, size, size + 1}) {
            SCOPED_TRACE(offset);
            EXPECT_THROW(image.Read(offset, back, 3), VolumeFault);
            EXPECT_THROW(image.Write(offset, "xyz", 3), VolumeFault);
        }
    }
    // Read back by the plain file calls: the bytes are in the file, and it kept its size.
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>((4ull << 30) + 3);
    ASSERT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
    char read[3] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file, read, 3, &got, nullptr));
    EXPECT_EQ(std::string(read, got), "far");
    LARGE_INTEGER kept{};
    ASSERT_TRUE(GetFileSizeEx(file, &kept));
    EXPECT_EQ(static_cast<std::uint64_t>(kept.QuadPart), size);
    CloseHandle(file);
}

}  // namespace
}  // namespace noctivor::platform::fat
