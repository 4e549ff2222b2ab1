// A FAT volume in a disk image: the root directory's files found by their
// 8.3 names and read through their cluster chains, every link checked; and a
// file's bytes replaced, or a new file made, in an order of writes that a
// crash at any of them leaves the old file or the new one whole and the
// volume consistent (at worst with clusters that no file holds).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fat/fat_table.h"
#include "platform/fat/image_bytes.h"
#include "platform/fat/volume_location.h"

namespace noctivor::platform::fat {

// A date and a time as DOS stamps a file it writes.
struct DosStamp {
    std::uint16_t date = 0x21;  // 1980-01-01
    std::uint16_t time = 0;
};
// The host's local time of `seconds` since the epoch, within what DOS can date.
DosStamp DosStampOf(std::int64_t seconds);

struct RootFile {
    std::uint64_t entryOffset = 0;  // of its 32-byte entry, in the image
    std::string entry;              // the entry's bytes as found
    std::uint32_t size = 0;
    std::vector<std::uint32_t> chain;  // its clusters, checked against its size
    bool readOnly = false;
    bool directory = false;
};

class FatVolume {
public:
    // Finds the volume and reads its FATs; fails (VolumeFault) with what is
    // wrong.
    explicit FatVolume(ImageBytes &image);

    const VolumeLocation &location() const { return location_; }

    // The root directory's entry of `shortName` (ShortNameOf), skipping deleted
    // entries, long-name entries and the volume label; nothing when it has none.
    std::optional<RootFile> FindInRoot(const std::string &shortName) const;

    // `size` bytes of the file from `offset` (within its size).
    void Read(const RootFile &file, std::uint64_t offset, char *into, std::size_t size) const;

    // The file's bytes replaced: new clusters, then the FATs, then its entry
    // (start, size, stamp) in one sector write, then the old clusters freed.
    void Replace(const RootFile &file, const std::string &bytes, DosStamp stamp);
    // A new file in the root directory; fails with kDirectoryFull where a
    // FAT12 or FAT16 root has no free entry (a FAT32 root grows by a cluster).
    void Create(const std::string &shortName, const std::string &bytes, DosStamp stamp);

private:
    struct Slot {
        std::uint64_t offset;  // of an entry in the image
        unsigned char first;   // its first byte
    };
    std::vector<std::uint64_t> RootExtents() const;  // the offsets of the root's sectors or clusters
    std::uint32_t RootExtentBytes() const;
    std::vector<std::uint32_t> Chain(std::uint32_t start, std::uint64_t most, const std::string &whose) const;
    std::optional<Slot> FreeRootSlot() const;
    std::vector<std::uint32_t> FreeClusters(std::uint32_t count) const;
    void WriteClusters(const std::vector<std::uint32_t> &clusters, const std::string &bytes);
    void LinkChain(const std::vector<std::uint32_t> &clusters);
    void WriteEntry(std::uint64_t offset, const unsigned char *entry);
    void MarkFreeCountUnknown();
    void WriteFreeCount(std::uint32_t allocated, std::uint32_t freed, std::uint32_t lastAllocated);
    std::uint64_t VolumeSector(std::uint32_t sector) const {
        return location_.offset + static_cast<std::uint64_t>(sector) * params().bytesPerSector;
    }
    const BootParameters &params() const { return location_.parameters; }

    ImageBytes &image_;
    VolumeLocation location_;
    FatTable fat_;
    bool fsInfoValid_ = false;
    std::optional<std::uint32_t> freeCountBefore_;  // FAT32's free count as the save found it
};

}  // namespace noctivor::platform::fat
