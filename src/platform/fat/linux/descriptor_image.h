// A disk image that is an open host file, through pread, pwrite and fsync:
// every write one system call at its offset.
#pragma once

#include "platform/fat/image_bytes.h"

namespace noctivor::platform::fat {

// Not owned: the caller closes the descriptor.
class DescriptorImage : public ImageBytes {
public:
    explicit DescriptorImage(int fd);
    std::uint64_t Size() const override { return size_; }
    void Read(std::uint64_t offset, void *into, std::size_t size) const override;
    void Write(std::uint64_t offset, const void *from, std::size_t size) override;
    void Sync() override;

private:
    int fd_;
    std::uint64_t size_ = 0;
};

}  // namespace noctivor::platform::fat
