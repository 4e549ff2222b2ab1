#include "platform/fat/windows/handle_image.h"

#include <algorithm>
#include <cerrno>

#include "platform/fat/volume_fault.h"
#include "platform/host/windows/windows_errors.h"

namespace noctivor::platform::fat {
namespace {

// One call moves at most this much: a DWORD's count, kept well below its end.
constexpr std::size_t kLargestCall = 1u << 30;

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

[[noreturn]] void HostFailure(const char *what) {
    Throw(VolumeFault::Kind::kHostError, what, host::ErrnoForWindowsError(GetLastError()));
}

}  // namespace

HandleImage::HandleImage(HANDLE file) : file_(file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_, &size)) HostFailure("the image cannot be examined");
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

void HandleImage::Read(std::uint64_t offset, void *into, std::size_t size) const {
    RequireWithin(offset, size, size_);
    auto *bytes = static_cast<char *>(into);
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(offset + done);
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min(size - done, kLargestCall));
        if (!ReadFile(file_, bytes + done, wanted, &got, &at)) {
            if (GetLastError() != ERROR_HANDLE_EOF) HostFailure("the image could not be read");
            got = 0;
        }
        if (got == 0) RequireWithin(offset, size, offset + done);  // shrunk meanwhile
        done += got;
    }
}

void HandleImage::Write(std::uint64_t offset, const void *from, std::size_t size) {
    // Never beyond the end: a save changes the image's bytes, not its size.
    RequireWithin(offset, size, size_);
    const auto *bytes = static_cast<const char *>(from);
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(offset + done);
        DWORD put = 0;
        const DWORD wanted = static_cast<DWORD>(std::min(size - done, kLargestCall));
        if (!WriteFile(file_, bytes + done, wanted, &put, &at)) HostFailure("the image could not be written");
        if (put == 0) Throw(VolumeFault::Kind::kHostError, "the image took no more bytes", ENOSPC);
        done += put;
    }
}

void HandleImage::Sync() {
    if (!FlushFileBuffers(file_)) HostFailure("the image could not be made durable");
}

}  // namespace noctivor::platform::fat
