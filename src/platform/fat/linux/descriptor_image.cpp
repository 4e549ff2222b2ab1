#include "platform/fat/linux/descriptor_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fat/volume_fault.h"

namespace noctivor::platform::fat {

DescriptorImage::DescriptorImage(int fd) : fd_(fd) {
    struct stat info {};
    if (fstat(fd_, &info) != 0) Throw(VolumeFault::Kind::kHostError, "the image cannot be examined", errno);
    size_ = static_cast<std::uint64_t>(info.st_size);
}

void DescriptorImage::Read(std::uint64_t offset, void *into, std::size_t size) const {
    RequireWithin(offset, size, size_);
    auto *bytes = static_cast<char *>(into);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Throw(VolumeFault::Kind::kHostError, "the image could not be read", errno);
        if (n == 0) RequireWithin(offset, size, offset + done);  // shrunk meanwhile
        done += static_cast<std::size_t>(n);
    }
}

void DescriptorImage::Write(std::uint64_t offset, const void *from, std::size_t size) {
    // Never beyond the end: a save changes the image's bytes, not its size.
    RequireWithin(offset, size, size_);
    const auto *bytes = static_cast<const char *>(from);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Throw(VolumeFault::Kind::kHostError, "the image could not be written", errno);
        if (n == 0) Throw(VolumeFault::Kind::kHostError, "the image took no more bytes", ENOSPC);
        done += static_cast<std::size_t>(n);
    }
}

void DescriptorImage::Sync() {
    if (fsync(fd_) != 0) Throw(VolumeFault::Kind::kHostError, "the image could not be made durable", errno);
}

}  // namespace noctivor::platform::fat
