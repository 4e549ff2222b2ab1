#include "platform/fat/fat_table.h"

#include <algorithm>

#include "platform/fat/little_endian.h"
#include "platform/fat/volume_fault.h"

namespace noctivor::platform::fat {

FatTable::FatTable(const ImageBytes &image, std::uint64_t volumeOffset, const BootParameters &parameters)
    : volumeOffset_(volumeOffset), parameters_(parameters) {
    for (std::uint32_t copy = 0; copy < parameters_.fatCount; ++copy) {
        if (!parameters_.onlyActiveFat || *parameters_.onlyActiveFat == copy) copies_.push_back(copy);
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(parameters_.fatSectors) * parameters_.bytesPerSector;
    for (const std::uint32_t copy : copies_) {
        std::string table(static_cast<std::size_t>(bytes), '\0');
        image.Read(volumeOffset_ + parameters_.FatOffset(copy), table.data(), table.size());
        tables_.push_back(std::move(table));
    }
    // The first entry repeats the media byte: another check that this is a FAT.
    if (static_cast<unsigned char>(tables_[active_][0]) != parameters_.media)
        Throw(VolumeFault::Kind::kNotFat, "the FAT does not begin with the media byte of the boot sector");
}

std::uint64_t FatTable::EntryByte(std::uint32_t cluster) const {
    switch (parameters_.type) {
        case FatType::kFat12:
            return cluster + cluster / 2;
        case FatType::kFat16:
            return static_cast<std::uint64_t>(cluster) * 2;
        case FatType::kFat32:
            break;
    }
    return static_cast<std::uint64_t>(cluster) * 4;
}

std::uint32_t FatTable::Next(std::uint32_t cluster) const {
    const auto *at = reinterpret_cast<const unsigned char *>(tables_[active_].data()) + EntryByte(cluster);
    switch (parameters_.type) {
        case FatType::kFat12: {
            const std::uint16_t pair = Get16(at);
            return (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
        }
        case FatType::kFat16:
            return Get16(at);
        case FatType::kFat32:
            break;
    }
    return Get32(at) & 0x0FFFFFFF;
}

bool FatTable::IsEnd(std::uint32_t value) const {
    switch (parameters_.type) {
        case FatType::kFat12:
            return value >= 0xFF8;
        case FatType::kFat16:
            return value >= 0xFFF8;
        case FatType::kFat32:
            break;
    }
    return value >= 0x0FFFFFF8;
}

std::uint32_t FatTable::EndMark() const {
    switch (parameters_.type) {
        case FatType::kFat12:
            return 0xFFF;
        case FatType::kFat16:
            return 0xFFFF;
        case FatType::kFat32:
            break;
    }
    return 0x0FFFFFFF;
}

void FatTable::Set(std::uint32_t cluster, std::uint32_t value) {
    const std::uint64_t byte = EntryByte(cluster);
    const std::uint64_t width = parameters_.type == FatType::kFat32 ? 4 : 2;
    for (std::string &table : tables_) {
        auto *at = reinterpret_cast<unsigned char *>(table.data()) + byte;
        switch (parameters_.type) {
            case FatType::kFat12: {
                const std::uint16_t pair = Get16(at);
                Put16(at, (cluster & 1) != 0 ? static_cast<std::uint16_t>((pair & 0x000F) | (value << 4))
                                             : static_cast<std::uint16_t>((pair & 0xF000) | (value & 0x0FFF)));
                break;
            }
            case FatType::kFat16:
                Put16(at, static_cast<std::uint16_t>(value));
                break;
            case FatType::kFat32:
                // The top four bits are reserved and kept.
                Put32(at, (Get32(at) & 0xF0000000) | (value & 0x0FFFFFFF));
                break;
        }
    }
    changedFrom_ = std::min(changedFrom_, byte);
    changedTo_ = std::max(changedTo_, byte + width);
}

void FatTable::WriteChanges(ImageBytes &image) {
    if (changedFrom_ >= changedTo_) return;
    // Whole sectors, so that no write leaves a sector half old and half new.
    const std::uint64_t sector = parameters_.bytesPerSector;
    const std::uint64_t from = changedFrom_ / sector * sector;
    const std::uint64_t to = std::min<std::uint64_t>((changedTo_ + sector - 1) / sector * sector, tables_[0].size());
    for (std::size_t i = 0; i < copies_.size(); ++i) {
        image.Write(volumeOffset_ + parameters_.FatOffset(copies_[i]) + from, tables_[i].data() + from,
                    static_cast<std::size_t>(to - from));
        image.Sync();
    }
    changedFrom_ = UINT64_MAX;
    changedTo_ = 0;
}

}  // namespace noctivor::platform::fat
