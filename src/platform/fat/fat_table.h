// The file allocation table, every copy held in memory as the volume has it,
// so that a change touches the same entries in each copy and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fat/boot_sector.h"
#include "platform/fat/image_bytes.h"

namespace noctivor::platform::fat {

class FatTable {
public:
    FatTable(const ImageBytes &image, std::uint64_t volumeOffset, const BootParameters &parameters);

    // The entry of `cluster` (2 .. clusterCount + 1), as the active copy has it.
    std::uint32_t Next(std::uint32_t cluster) const;
    bool IsEnd(std::uint32_t value) const;  // end of a chain
    bool IsFree(std::uint32_t cluster) const { return Next(cluster) == 0; }
    bool IsCluster(std::uint32_t value) const { return value >= 2 && value < parameters_.clusterCount + 2; }

    void Link(std::uint32_t cluster, std::uint32_t next) { Set(cluster, next); }
    void End(std::uint32_t cluster) { Set(cluster, EndMark()); }
    void Free(std::uint32_t cluster) { Set(cluster, 0); }

    // Writes the changed entries to each copy kept up to date, one write and
    // one sync a copy, the first copy first.
    void WriteChanges(ImageBytes &image);

private:
    std::uint32_t EndMark() const;
    void Set(std::uint32_t cluster, std::uint32_t value);
    std::uint64_t EntryByte(std::uint32_t cluster) const;

    std::uint64_t volumeOffset_;
    BootParameters parameters_;
    std::vector<std::uint32_t> copies_;       // the copies written
    std::vector<std::string> tables_;         // their bytes, by copy
    std::size_t active_ = 0;                  // index into tables_ that is read
    std::uint64_t changedFrom_ = UINT64_MAX;  // the bytes changed since the last write
    std::uint64_t changedTo_ = 0;
};

}  // namespace noctivor::platform::fat
