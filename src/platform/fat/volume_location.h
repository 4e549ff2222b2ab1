// Where drive C:'s volume lies in a disk image, as DOS finds it: a floppy or
// a "superfloppy" is one FAT volume from the first sector; a hard disk has an
// MBR partition table, and drive C: is its first primary FAT partition.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fat/boot_sector.h"
#include "platform/fat/image_bytes.h"

namespace noctivor::platform::fat {

struct VolumeLocation {
    std::uint64_t offset = 0;  // of the boot sector, in bytes
    BootParameters parameters;
    std::string description;  // "a FAT12 floppy", "partition 1 (type 06), FAT16"
};

// Fails (VolumeFault, kNotFat) with what was found instead.
VolumeLocation LocateVolume(const ImageBytes &image);

}  // namespace noctivor::platform::fat
