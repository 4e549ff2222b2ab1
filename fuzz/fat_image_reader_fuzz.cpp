// Any bytes as a disk image: finding the volume, reading its boot sector, its
// FATs and its root directory and following DUSKVEIL.CFG's chain never crash
// and end only with a VolumeFault; where the file is found, a save in memory
// reads back as the new bytes on a volume mounted afresh, and a first file
// made where it is not is then found.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fat/fat_volume.h"
#include "platform/fat/image_bytes.h"
#include "platform/fat/volume_fault.h"

namespace {

using namespace noctivor::platform::fat;

const std::string kName = "DUSKVEILCFG";
const std::string kNewBytes = "63\r\n]n\x8c\xad\r\n";

std::string ReadWhole(const FatVolume& volume, const RootFile& file) {
    std::string bytes(file.size, '\0');
    volume.Read(file, 0, bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    MemoryImage image(original);
    bool found = false;
    try {
        FatVolume volume(image);
        if (const auto file = volume.FindInRoot(kName)) {
            if (file->directory) return 0;
            ReadWhole(volume, *file);
            found = true;
            volume.Replace(*file, kNewBytes, DosStampOf(1700000000));
        } else {
            volume.Create(kName, kNewBytes, DosStampOf(1700000000));
        }
    } catch (const VolumeFault&) {
        // Refused: a refusal before any write leaves the image as it was.
        return 0;
    }
    // Saved: the new bytes are the file, however odd the volume around them.
    try {
        const FatVolume after(image);
        const auto file = after.FindInRoot(kName);
        if (!file || ReadWhole(after, *file) != kNewBytes) std::abort();
    } catch (const VolumeFault&) {
        std::abort();
    }
    (void)found;
    return 0;
}
