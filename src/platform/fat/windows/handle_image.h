// A disk image that is an open Windows file, through ReadFile and WriteFile
// at the offsets their OVERLAPPED gives and FlushFileBuffers: every write one
// call at its offset.
#pragma once

#include <windows.h>

#include "platform/fat/image_bytes.h"

namespace noctivor::platform::fat {

// Not owned: the caller closes the handle, opened for synchronous use.
class HandleImage : public ImageBytes {
public:
    explicit HandleImage(HANDLE file);
    std::uint64_t Size() const override { return size_; }
    void Read(std::uint64_t offset, void *into, std::size_t size) const override;
    void Write(std::uint64_t offset, const void *from, std::size_t size) override;
    void Sync() override;

private:
    HANDLE file_;
    std::uint64_t size_ = 0;
};

}  // namespace noctivor::platform::fat
