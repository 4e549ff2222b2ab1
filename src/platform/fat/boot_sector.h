// The boot sector's parameters of a FAT volume, every field checked before
// anything is read by them, and the FAT type from the count of clusters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace noctivor::platform::fat {

enum class FatType { kFat12, kFat16, kFat32 };

struct BootParameters {
    FatType type = FatType::kFat12;
    std::uint32_t bytesPerSector = 0;
    std::uint32_t sectorsPerCluster = 0;
    std::uint32_t reservedSectors = 0;
    std::uint32_t fatCount = 0;
    std::uint32_t rootEntries = 0;  // FAT12 and FAT16: the fixed root directory
    std::uint32_t totalSectors = 0;
    std::uint32_t fatSectors = 0;  // of each copy
    std::uint8_t media = 0;
    std::uint32_t rootCluster = 0;   // FAT32: where the root directory's chain starts
    std::uint32_t fsInfoSector = 0;  // FAT32: 0 when there is none
    // FAT32 may keep one copy up to date alone (mirroring off): which.
    std::optional<std::uint32_t> onlyActiveFat;

    std::uint32_t rootSectors = 0;  // FAT12 and FAT16
    std::uint32_t firstDataSector = 0;
    std::uint32_t clusterCount = 0;  // data clusters, numbered from 2

    std::uint32_t ClusterBytes() const { return bytesPerSector * sectorsPerCluster; }
    std::uint64_t ClusterOffset(std::uint32_t cluster) const {
        return (static_cast<std::uint64_t>(firstDataSector) +
                static_cast<std::uint64_t>(cluster - 2) * sectorsPerCluster) *
               bytesPerSector;
    }
    std::uint64_t FatOffset(std::uint32_t copy) const {
        return (static_cast<std::uint64_t>(reservedSectors) + static_cast<std::uint64_t>(copy) * fatSectors) *
               bytesPerSector;
    }
    std::uint64_t VolumeBytes() const { return static_cast<std::uint64_t>(totalSectors) * bytesPerSector; }
};

// The parameters in a volume's first 512 bytes, or nothing with `problem`
// saying which field is wrong. `available` is how many bytes the volume may
// take (the rest of the image, or its partition).
std::optional<BootParameters> ReadBootSector(const unsigned char *sector, std::uint64_t available,
                                             std::string &problem);

const char *FatTypeName(FatType type);

}  // namespace noctivor::platform::fat
