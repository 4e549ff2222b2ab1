#include "platform/fat/image_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fat/volume_fault.h"

namespace noctivor::platform::fat {
namespace {

[[noreturn]] void PastTheEnd(std::uint64_t offset, std::size_t size, std::uint64_t imageSize) {
    Throw(VolumeFault::Kind::kDamaged, "the volume reaches past the end of the image (byte " +
                                           std::to_string(offset + size) + " of an image of " +
                                           std::to_string(imageSize) + ")");
}

}  // namespace

DescriptorImage::DescriptorImage(int fd) : fd_(fd) {
    struct stat info {};
    if (fstat(fd_, &info) != 0) Throw(VolumeFault::Kind::kHostError, "the image cannot be examined", errno);
    size_ = static_cast<std::uint64_t>(info.st_size);
}

void DescriptorImage::Read(std::uint64_t offset, void *into, std::size_t size) const {
    if (offset > size_ || size > size_ - offset) PastTheEnd(offset, size, size_);
    auto *bytes = static_cast<char *>(into);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Throw(VolumeFault::Kind::kHostError, "the image could not be read", errno);
        if (n == 0) PastTheEnd(offset, size, offset + done);  // shrunk meanwhile
        done += static_cast<std::size_t>(n);
    }
}

void DescriptorImage::Write(std::uint64_t offset, const void *from, std::size_t size) {
    // Never beyond the end: a save changes the image's bytes, not its size.
    if (offset > size_ || size > size_ - offset) PastTheEnd(offset, size, size_);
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

void MemoryImage::Read(std::uint64_t offset, void *into, std::size_t size) const {
    if (offset > bytes_.size() || size > bytes_.size() - offset) PastTheEnd(offset, size, bytes_.size());
    std::memcpy(into, bytes_.data() + offset, size);
}

void MemoryImage::Write(std::uint64_t offset, const void *from, std::size_t size) {
    if (offset > bytes_.size() || size > bytes_.size() - offset) PastTheEnd(offset, size, bytes_.size());
    std::memcpy(bytes_.data() + offset, from, size);
}

}  // namespace noctivor::platform::fat
