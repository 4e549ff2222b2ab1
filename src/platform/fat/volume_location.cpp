#include "platform/fat/volume_location.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/fat/little_endian.h"
#include "platform/fat/volume_fault.h"

namespace noctivor::platform::fat {
namespace {

constexpr std::uint64_t kMbrSectorBytes = 512;

bool IsDosFatType(unsigned type) {
    return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0B || type == 0x0C || type == 0x0E;
}

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

struct Partition {
    unsigned number;  // 1 to 4
    unsigned type;
    std::uint64_t start;  // in sectors of 512 bytes
    std::uint64_t sectors;
};

// The four primary entries, or nothing when the sector is no partition table.
std::optional<std::vector<Partition>> PartitionTable(const unsigned char *sector) {
    if (sector[510] != 0x55 || sector[511] != 0xAA) return std::nullopt;
    std::vector<Partition> used;
    for (unsigned i = 0; i < 4; ++i) {
        const unsigned char *entry = sector + 446 + 16 * i;
        if (entry[0] != 0x00 && entry[0] != 0x80) return std::nullopt;
        const Partition partition{i + 1, entry[4], Get32(entry + 8), Get32(entry + 12)};
        if (partition.type == 0) continue;
        if (partition.start == 0 || partition.sectors == 0) return std::nullopt;
        used.push_back(partition);
    }
    if (used.empty()) return std::nullopt;
    return used;
}

VolumeLocation FromPartitions(const ImageBytes &image, const std::vector<Partition> &partitions) {
    std::string types;
    for (const Partition &partition : partitions) {
        if (partition.type == 0xEE) Throw(VolumeFault::Kind::kNotFat, "a GPT disk, which DOS cannot read");
        if (!IsDosFatType(partition.type)) {
            types += (types.empty() ? "" : ", ") + Hex(partition.type);
            continue;
        }
        const std::string name =
            "partition " + std::to_string(partition.number) + " (type " + Hex(partition.type) + ")";
        const std::uint64_t offset = partition.start * kMbrSectorBytes;
        const std::uint64_t length = partition.sectors * kMbrSectorBytes;
        if (offset + length > image.Size())
            Throw(VolumeFault::Kind::kNotFat, name + " reaches past the end of the image (byte " +
                                                  std::to_string(offset + length) + " of " +
                                                  std::to_string(image.Size()) + ")");
        unsigned char boot[512];
        image.Read(offset, boot, sizeof boot);
        std::string problem;
        const std::optional<BootParameters> parameters = ReadBootSector(boot, length, problem);
        if (!parameters) Throw(VolumeFault::Kind::kNotFat, name + " holds no usable FAT volume: " + problem);
        return {offset, *parameters, name + ", " + FatTypeName(parameters->type)};
    }
    Throw(VolumeFault::Kind::kNotFat, "a partitioned disk without a DOS FAT partition (partition types " + types + ")");
}

}  // namespace

VolumeLocation LocateVolume(const ImageBytes &image) {
    if (image.Size() == 0) Throw(VolumeFault::Kind::kNotFat, "the image is empty");
    if (image.Size() < 512)
        Throw(VolumeFault::Kind::kNotFat,
              "the image is " + std::to_string(image.Size()) + " bytes, less than one sector");
    unsigned char first[512];
    image.Read(0, first, sizeof first);
    std::string problem;
    if (const std::optional<BootParameters> parameters = ReadBootSector(first, image.Size(), problem)) {
        const bool floppy = parameters->type == FatType::kFat12 && parameters->totalSectors <= 5760;
        return {0, *parameters,
                std::string(floppy ? "a " : "an unpartitioned ") + FatTypeName(parameters->type) +
                    (floppy ? " floppy" : " volume")};
    }
    if (const auto partitions = PartitionTable(first)) return FromPartitions(image, *partitions);
    const bool looksLikeBootSector = (first[0] == 0xEB || first[0] == 0xE9) && first[510] == 0x55 && first[511] == 0xAA;
    if (looksLikeBootSector) Throw(VolumeFault::Kind::kNotFat, "not a usable FAT volume: " + problem);
    Throw(VolumeFault::Kind::kNotFat, "neither a FAT volume nor a disk with a partition table");
}

}  // namespace noctivor::platform::fat
