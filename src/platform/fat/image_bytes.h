// The bytes of a disk image, read and written at offsets: a host file, each
// host system its own way (linux/descriptor_image.h, windows/handle_image.h:
// every write one call at its offset, and each step of a save made durable
// before the next), or memory (the tests, the fuzz target and the web page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace noctivor::platform::fat {

class ImageBytes {
public:
    virtual ~ImageBytes() = default;
    virtual std::uint64_t Size() const = 0;
    // Fails (VolumeFault) unless all `size` bytes are there.
    virtual void Read(std::uint64_t offset, void *into, std::size_t size) const = 0;
    virtual void Write(std::uint64_t offset, const void *from, std::size_t size) = 0;
    // Everything written so far is on the disk before this returns.
    virtual void Sync() = 0;
};

// Fails (VolumeFault) unless `size` bytes at `offset` lie within `imageSize`.
void RequireWithin(std::uint64_t offset, std::size_t size, std::uint64_t imageSize);

class MemoryImage : public ImageBytes {
public:
    explicit MemoryImage(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Read(std::uint64_t offset, void *into, std::size_t size) const override;
    void Write(std::uint64_t offset, const void *from, std::size_t size) override;
    void Sync() override { ++syncs_; }

    const std::string &bytes() const { return bytes_; }
    int syncs() const { return syncs_; }

private:
    std::string bytes_;
    int syncs_ = 0;
};

}  // namespace noctivor::platform::fat
