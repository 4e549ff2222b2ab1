#include "platform/fat/boot_sector.h"

#include "platform/fat/little_endian.h"

namespace noctivor::platform::fat {
namespace {

bool PowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

std::optional<BootParameters> Refuse(std::string &problem, std::string what) {
    problem = std::move(what);
    return std::nullopt;
}

}  // namespace

const char *FatTypeName(FatType type) {
    switch (type) {
        case FatType::kFat12:
            return "FAT12";
        case FatType::kFat16:
            return "FAT16";
        case FatType::kFat32:
            return "FAT32";
    }
    return "FAT";
}

std::optional<BootParameters> ReadBootSector(const unsigned char *s, std::uint64_t available, std::string &problem) {
    if (s[510] != 0x55 || s[511] != 0xAA) return Refuse(problem, "no boot sector signature (55 AA)");
    if (!(s[0] == 0xEB && s[2] == 0x90) && s[0] != 0xE9 && s[0] != 0xEB)
        return Refuse(problem, "the boot sector does not begin with a jump");
    BootParameters p;
    p.bytesPerSector = Get16(s + 11);
    if (!PowerOfTwo(p.bytesPerSector) || p.bytesPerSector < 512 || p.bytesPerSector > 4096)
        return Refuse(problem,
                      "bytes per sector " + std::to_string(p.bytesPerSector) + " (not 512, 1024, 2048 or 4096)");
    p.sectorsPerCluster = s[13];
    if (!PowerOfTwo(p.sectorsPerCluster))
        return Refuse(problem, "sectors per cluster " + std::to_string(p.sectorsPerCluster) + " (not a power of two)");
    if (p.ClusterBytes() > 65536) return Refuse(problem, "clusters of more than 64 KiB");
    p.reservedSectors = Get16(s + 14);
    if (p.reservedSectors == 0) return Refuse(problem, "no reserved sector for the boot sector");
    p.fatCount = s[16];
    if (p.fatCount == 0 || p.fatCount > 4) return Refuse(problem, std::to_string(p.fatCount) + " FAT copies");
    p.rootEntries = Get16(s + 17);
    const std::uint32_t total16 = Get16(s + 19);
    p.media = s[21];
    if (p.media != 0xF0 && p.media < 0xF8) return Refuse(problem, "an unknown media byte");
    const std::uint32_t fat16Size = Get16(s + 22);
    const std::uint32_t total32 = Get32(s + 32);
    p.totalSectors = total16 != 0 ? total16 : total32;
    if (p.totalSectors == 0) return Refuse(problem, "a volume of no sectors");
    const bool fat32Layout = fat16Size == 0;
    p.fatSectors = fat32Layout ? Get32(s + 36) : fat16Size;
    if (p.fatSectors == 0) return Refuse(problem, "FATs of no sectors");
    if (fat32Layout && p.rootEntries != 0) return Refuse(problem, "a FAT32 volume with a fixed root directory");
    if (!fat32Layout && p.rootEntries == 0) return Refuse(problem, "no root directory entries");
    p.rootSectors = (p.rootEntries * 32 + p.bytesPerSector - 1) / p.bytesPerSector;
    const std::uint64_t metadata = static_cast<std::uint64_t>(p.reservedSectors) +
                                   static_cast<std::uint64_t>(p.fatCount) * p.fatSectors + p.rootSectors;
    if (metadata >= p.totalSectors) return Refuse(problem, "no room for data after the FATs and the root directory");
    p.firstDataSector = static_cast<std::uint32_t>(metadata);
    p.clusterCount = (p.totalSectors - p.firstDataSector) / p.sectorsPerCluster;
    if (p.clusterCount == 0) return Refuse(problem, "no data cluster");
    p.type = p.clusterCount < 4085 ? FatType::kFat12 : p.clusterCount < 65525 ? FatType::kFat16 : FatType::kFat32;
    if ((p.type == FatType::kFat32) != fat32Layout)
        return Refuse(problem, std::to_string(p.clusterCount) + " clusters, which make " + FatTypeName(p.type) +
                                   ", in a boot sector laid out for " + (fat32Layout ? "FAT32" : "FAT12 or FAT16"));
    if (p.type == FatType::kFat32 && p.clusterCount > 0x0FFFFFF5)
        return Refuse(problem, "more clusters than FAT32 can number");
    // Each copy must hold an entry for every cluster and the two reserved ones.
    const std::uint64_t entries = static_cast<std::uint64_t>(p.clusterCount) + 2;
    const std::uint64_t needed = p.type == FatType::kFat12   ? (entries * 3 + 1) / 2
                                 : p.type == FatType::kFat16 ? entries * 2
                                                             : entries * 4;
    if (static_cast<std::uint64_t>(p.fatSectors) * p.bytesPerSector < needed)
        return Refuse(problem, "FATs too small for the volume's clusters");
    if (p.type == FatType::kFat32) {
        if (Get16(s + 42) != 0) return Refuse(problem, "an unknown FAT32 version");
        p.rootCluster = Get32(s + 44);
        if (p.rootCluster < 2 || p.rootCluster >= p.clusterCount + 2)
            return Refuse(problem, "the root directory starts at cluster " + std::to_string(p.rootCluster) +
                                       ", outside the volume");
        const std::uint16_t flags = Get16(s + 40);
        if ((flags & 0x80) != 0) {
            p.onlyActiveFat = flags & 0x0F;
            if (*p.onlyActiveFat >= p.fatCount) return Refuse(problem, "the active FAT is not one of its copies");
        }
        p.fsInfoSector = Get16(s + 48);
        if (p.fsInfoSector == 0xFFFF || p.fsInfoSector >= p.reservedSectors) p.fsInfoSector = 0;
    }
    if (p.VolumeBytes() > available)
        return Refuse(problem, "a volume of " + std::to_string(p.VolumeBytes()) + " bytes in " +
                                   std::to_string(available) + " (the image is cut short)");
    return p;
}

}  // namespace noctivor::platform::fat
