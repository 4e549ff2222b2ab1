#include "platform/fat/image_bytes.h"

#include <cstring>

#include "platform/fat/volume_fault.h"

namespace noctivor::platform::fat {

void RequireWithin(std::uint64_t offset, std::size_t size, std::uint64_t imageSize) {
    if (offset <= imageSize && size <= imageSize - offset) return;
    Throw(VolumeFault::Kind::kDamaged, "the volume reaches past the end of the image (byte " +
                                           std::to_string(offset + size) + " of an image of " +
                                           std::to_string(imageSize) + ")");
}

void MemoryImage::Read(std::uint64_t offset, void *into, std::size_t size) const {
    RequireWithin(offset, size, bytes_.size());
    std::memcpy(into, bytes_.data() + offset, size);
}

void MemoryImage::Write(std::uint64_t offset, const void *from, std::size_t size) {
    RequireWithin(offset, size, bytes_.size());
    std::memcpy(bytes_.data() + offset, from, size);
}

}  // namespace noctivor::platform::fat
