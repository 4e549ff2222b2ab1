#include "platform/fat/fat_volume.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/fat/little_endian.h"
#include "platform/fat/short_name.h"
#include "platform/fat/volume_fault.h"

namespace noctivor::platform::fat {
namespace {

constexpr std::size_t kEntryBytes = 32;
constexpr unsigned char kDeleted = 0xE5;
constexpr unsigned char kAttributeReadOnly = 0x01;
constexpr unsigned char kAttributeVolume = 0x08;
constexpr unsigned char kAttributeDirectory = 0x10;
constexpr unsigned char kAttributeArchive = 0x20;
constexpr unsigned char kLongName = 0x0F;
constexpr std::uint32_t kFreeCountUnknown = 0xFFFFFFFF;

std::uint32_t StartCluster(const unsigned char *entry, FatType type) {
    const std::uint32_t low = Get16(entry + 26);
    return type == FatType::kFat32 ? low | (static_cast<std::uint32_t>(Get16(entry + 20)) << 16) : low;
}

void SetStart(unsigned char *entry, std::uint32_t cluster, FatType type) {
    Put16(entry + 26, static_cast<std::uint16_t>(cluster));
    if (type == FatType::kFat32) Put16(entry + 20, static_cast<std::uint16_t>(cluster >> 16));
}

[[noreturn]] void Damaged(std::string what) { Throw(VolumeFault::Kind::kDamaged, std::move(what)); }

// What fails once the entry is written fails after the new file stands.
template <typename Step>
void AfterTheEntry(Step step) {
    try {
        step();
    } catch (VolumeFault &fault) {
        fault.committed = true;
        throw;
    }
}

}  // namespace

DosStamp DosStampOf(std::int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &when) != 0) return {};
#else
    if (localtime_r(&when, &local) == nullptr) return {};
#endif
    const int year = local.tm_year + 1900;
    if (year < 1980) return {};
    if (year > 2107)
        return {static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
                static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
    return {static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday),
            static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (std::min(local.tm_sec, 59) / 2))};
}

FatVolume::FatVolume(ImageBytes &image)
    : image_(image), location_(LocateVolume(image)), fat_(image, location_.offset, location_.parameters) {
    if (params().type == FatType::kFat32 && params().fsInfoSector != 0) {
        unsigned char info[512];
        image_.Read(VolumeSector(params().fsInfoSector), info, sizeof info);
        fsInfoValid_ = Get32(info) == 0x41615252 && Get32(info + 484) == 0x61417272 && Get32(info + 508) == 0xAA550000;
    }
}

std::vector<std::uint32_t> FatVolume::Chain(std::uint32_t start, std::uint64_t most, const std::string &whose) const {
    std::vector<std::uint32_t> chain;
    if (!fat_.IsCluster(start)) Damaged(whose + " starts at cluster " + std::to_string(start) + ", outside the volume");
    std::vector<bool> seen(params().clusterCount + 2);
    std::uint32_t cluster = start;
    for (;;) {
        if (seen[cluster]) Damaged("the cluster chain of " + whose + " loops at cluster " + std::to_string(cluster));
        seen[cluster] = true;
        chain.push_back(cluster);
        if (chain.size() > most) Damaged("the cluster chain of " + whose + " is longer than its size");
        const std::uint32_t next = fat_.Next(cluster);
        if (fat_.IsEnd(next)) return chain;
        if (next == 0) Damaged("the cluster chain of " + whose + " runs into free cluster " + std::to_string(cluster));
        if (!fat_.IsCluster(next))
            Damaged("the cluster chain of " + whose + " leads from cluster " + std::to_string(cluster) + " to " +
                    std::to_string(next) + ", past the end of the volume");
        cluster = next;
    }
}

std::uint32_t FatVolume::RootExtentBytes() const {
    return params().type == FatType::kFat32 ? params().ClusterBytes() : params().bytesPerSector;
}

std::vector<std::uint64_t> FatVolume::RootExtents() const {
    std::vector<std::uint64_t> extents;
    if (params().type == FatType::kFat32) {
        for (const std::uint32_t cluster : Chain(params().rootCluster, params().clusterCount, "the root directory"))
            extents.push_back(location_.offset + params().ClusterOffset(cluster));
        return extents;
    }
    const std::uint32_t first = params().reservedSectors + params().fatCount * params().fatSectors;
    for (std::uint32_t sector = 0; sector < params().rootSectors; ++sector)
        extents.push_back(VolumeSector(first + sector));
    return extents;
}

std::optional<RootFile> FatVolume::FindInRoot(const std::string &shortName) const {
    std::string bytes(RootExtentBytes(), '\0');
    std::uint64_t entriesLeft = params().type == FatType::kFat32 ? UINT64_MAX : params().rootEntries;
    for (const std::uint64_t extent : RootExtents()) {
        image_.Read(extent, bytes.data(), bytes.size());
        for (std::size_t at = 0; at + kEntryBytes <= bytes.size() && entriesLeft > 0;
             at += kEntryBytes, --entriesLeft) {
            const auto *entry = reinterpret_cast<const unsigned char *>(bytes.data() + at);
            if (entry[0] == 0x00) return std::nullopt;  // the end of the directory
            if (entry[0] == kDeleted || entry[11] == kLongName || (entry[11] & kAttributeVolume) != 0) continue;
            if (!IsShortName(entry, shortName)) continue;
            RootFile file;
            file.entryOffset = extent + at;
            file.entry.assign(bytes.data() + at, kEntryBytes);
            file.size = Get32(entry + 28);
            file.readOnly = (entry[11] & kAttributeReadOnly) != 0;
            file.directory = (entry[11] & kAttributeDirectory) != 0;
            if (file.directory) return file;
            const std::uint32_t start = StartCluster(entry, params().type);
            const std::uint64_t clusters =
                (static_cast<std::uint64_t>(file.size) + params().ClusterBytes() - 1) / params().ClusterBytes();
            if (start == 0) {
                if (file.size != 0) Damaged("its entry gives " + std::to_string(file.size) + " bytes but no cluster");
                return file;
            }
            if (clusters > params().clusterCount)
                Damaged("its entry claims " + std::to_string(file.size) + " bytes, more than the whole volume holds");
            file.chain = Chain(start, std::max<std::uint64_t>(clusters, 1), "the file");
            if (params().type == FatType::kFat32) {
                // Freeing a chain that the root shares would take the root with it.
                std::vector<bool> root(params().clusterCount + 2);
                for (const std::uint32_t cluster :
                     Chain(params().rootCluster, params().clusterCount, "the root directory"))
                    root[cluster] = true;
                for (const std::uint32_t cluster : file.chain) {
                    if (root[cluster])
                        Damaged("the file's cluster " + std::to_string(cluster) + " is also the root directory's");
                }
            }
            if (file.chain.size() != std::max<std::uint64_t>(clusters, 1) && file.size != 0)
                Damaged("its entry claims " + std::to_string(file.size) + " bytes, but its cluster chain holds " +
                        std::to_string(file.chain.size()) + " cluster(s) of " +
                        std::to_string(params().ClusterBytes()));
            return file;
        }
    }
    return std::nullopt;
}

void FatVolume::Read(const RootFile &file, std::uint64_t offset, char *into, std::size_t size) const {
    const std::uint32_t clusterBytes = params().ClusterBytes();
    while (size > 0) {
        const std::uint64_t index = offset / clusterBytes;
        const std::uint32_t within = static_cast<std::uint32_t>(offset % clusterBytes);
        const std::size_t piece = std::min<std::uint64_t>(size, clusterBytes - within);
        image_.Read(location_.offset + params().ClusterOffset(file.chain.at(index)) + within, into, piece);
        into += piece;
        offset += piece;
        size -= piece;
    }
}

std::optional<FatVolume::Slot> FatVolume::FreeRootSlot() const {
    std::string bytes(RootExtentBytes(), '\0');
    std::uint64_t entriesLeft = params().type == FatType::kFat32 ? UINT64_MAX : params().rootEntries;
    for (const std::uint64_t extent : RootExtents()) {
        image_.Read(extent, bytes.data(), bytes.size());
        for (std::size_t at = 0; at + kEntryBytes <= bytes.size() && entriesLeft > 0;
             at += kEntryBytes, --entriesLeft) {
            const unsigned char first = static_cast<unsigned char>(bytes[at]);
            if (first == 0x00 || first == kDeleted) return Slot{extent + at, first};
        }
    }
    return std::nullopt;
}

std::vector<std::uint32_t> FatVolume::FreeClusters(std::uint32_t count) const {
    std::vector<std::uint32_t> found;
    for (std::uint32_t cluster = 2; cluster < params().clusterCount + 2 && found.size() < count; ++cluster) {
        if (fat_.IsFree(cluster)) found.push_back(cluster);
    }
    if (found.size() < count)
        Throw(VolumeFault::Kind::kDiskFull, "the volume has " + std::to_string(found.size()) +
                                                " free cluster(s), and " + std::to_string(count) + " are needed");
    return found;
}

void FatVolume::WriteClusters(const std::vector<std::uint32_t> &clusters, const std::string &bytes) {
    const std::uint32_t clusterBytes = params().ClusterBytes();
    std::string cluster(clusterBytes, '\0');
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        std::fill(cluster.begin(), cluster.end(), '\0');
        const std::size_t from = i * clusterBytes;
        if (from < bytes.size())
            bytes.copy(cluster.data(), std::min<std::size_t>(clusterBytes, bytes.size() - from), from);
        image_.Write(location_.offset + params().ClusterOffset(clusters[i]), cluster.data(), cluster.size());
    }
    image_.Sync();
}

void FatVolume::LinkChain(const std::vector<std::uint32_t> &clusters) {
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        if (i + 1 < clusters.size()) fat_.Link(clusters[i], clusters[i + 1]);
        else fat_.End(clusters[i]);
    }
}

void FatVolume::WriteEntry(std::uint64_t offset, const unsigned char *entry) {
    // The sector that holds the entry, rewritten whole in one write.
    const std::uint64_t sectorBytes = params().bytesPerSector;
    const std::uint64_t sector = location_.offset + (offset - location_.offset) / sectorBytes * sectorBytes;
    std::string bytes(static_cast<std::size_t>(sectorBytes), '\0');
    image_.Read(sector, bytes.data(), bytes.size());
    std::memcpy(bytes.data() + (offset - sector), entry, kEntryBytes);
    image_.Write(sector, bytes.data(), bytes.size());
    AfterTheEntry([&] { image_.Sync(); });
}

void FatVolume::MarkFreeCountUnknown() {
    freeCountBefore_.reset();
    if (!fsInfoValid_) return;
    const std::uint64_t at = VolumeSector(params().fsInfoSector) + 488;
    unsigned char count[4];
    image_.Read(at, count, sizeof count);
    if (Get32(count) == kFreeCountUnknown) return;
    freeCountBefore_ = Get32(count);
    Put32(count, kFreeCountUnknown);
    image_.Write(at, count, sizeof count);
    image_.Sync();
}

void FatVolume::WriteFreeCount(std::uint32_t allocated, std::uint32_t freed, std::uint32_t lastAllocated) {
    // The count as it was, moved by what this save took and gave back: a
    // count made from the FAT alone would take clusters that a crash left
    // lost for used, where fsck.fat counts them free. One that was unknown
    // stays so, for the next reader to count.
    if (!fsInfoValid_ || !freeCountBefore_ || *freeCountBefore_ + static_cast<std::uint64_t>(freed) < allocated) return;
    unsigned char fields[8];
    Put32(fields, *freeCountBefore_ + freed - allocated);
    Put32(fields + 4, lastAllocated);  // where the next search for a free cluster may begin
    image_.Write(VolumeSector(params().fsInfoSector) + 488, fields, sizeof fields);
    image_.Sync();
}

void FatVolume::Replace(const RootFile &file, const std::string &bytes, DosStamp stamp) {
    if (file.directory) Damaged("a directory stands where the file should be");
    const std::uint64_t clusters = (bytes.size() + params().ClusterBytes() - 1) / params().ClusterBytes();
    const std::vector<std::uint32_t> fresh = FreeClusters(static_cast<std::uint32_t>(clusters));
    MarkFreeCountUnknown();
    // 1. The new bytes, where nothing points yet.
    WriteClusters(fresh, bytes);
    // 2. Every FAT copy marks them as a chain of their own, still no file's.
    LinkChain(fresh);
    fat_.WriteChanges(image_);
    // 3. The entry points at them: the one write that makes the new file the
    // file.
    unsigned char entry[kEntryBytes];
    std::memcpy(entry, file.entry.data(), kEntryBytes);
    SetStart(entry, fresh.empty() ? 0 : fresh.front(), params().type);
    Put32(entry + 28, static_cast<std::uint32_t>(bytes.size()));
    Put16(entry + 22, stamp.time);
    Put16(entry + 24, stamp.date);
    entry[11] |= kAttributeArchive;  // as DOS marks a file written since the last backup
    WriteEntry(file.entryOffset, entry);
    // 4. The old clusters, no file's any more, are freed.
    AfterTheEntry([&] {
        for (const std::uint32_t cluster : file.chain) fat_.Free(cluster);
        fat_.WriteChanges(image_);
        WriteFreeCount(static_cast<std::uint32_t>(fresh.size()), static_cast<std::uint32_t>(file.chain.size()),
                       fresh.empty() ? 0xFFFFFFFF : fresh.back());
    });
}

void FatVolume::Create(const std::string &shortName, const std::string &bytes, DosStamp stamp) {
    std::optional<Slot> slot = FreeRootSlot();
    if (!slot && params().type != FatType::kFat32)
        Throw(VolumeFault::Kind::kDirectoryFull, "the root directory has no free entry");
    const std::uint64_t clusters = (bytes.size() + params().ClusterBytes() - 1) / params().ClusterBytes();
    std::vector<std::uint32_t> fresh = FreeClusters(static_cast<std::uint32_t>(clusters + (slot ? 0 : 1)));
    std::optional<std::uint32_t> directoryCluster;
    if (!slot) {
        directoryCluster = fresh.back();
        fresh.pop_back();
    }
    MarkFreeCountUnknown();
    WriteClusters(fresh, bytes);
    if (directoryCluster) WriteClusters({*directoryCluster}, {});  // an empty piece of directory
    LinkChain(fresh);
    if (directoryCluster) fat_.End(*directoryCluster);
    fat_.WriteChanges(image_);
    if (directoryCluster) {
        // The root grows by its empty cluster, a directory as good as before.
        const std::vector<std::uint32_t> root =
            Chain(params().rootCluster, params().clusterCount, "the root directory");
        fat_.Link(root.back(), *directoryCluster);
        fat_.WriteChanges(image_);
        slot = Slot{location_.offset + params().ClusterOffset(*directoryCluster), 0x00};
    }
    unsigned char entry[kEntryBytes] = {};
    std::memcpy(entry, shortName.data(), 11);
    entry[11] = kAttributeArchive;
    Put16(entry + 14, stamp.time);  // made now
    Put16(entry + 16, stamp.date);
    Put16(entry + 18, stamp.date);  // last read
    SetStart(entry, fresh.empty() ? 0 : fresh.front(), params().type);
    Put16(entry + 22, stamp.time);
    Put16(entry + 24, stamp.date);
    Put32(entry + 28, static_cast<std::uint32_t>(bytes.size()));
    WriteEntry(slot->offset, entry);
    AfterTheEntry([&] {
        WriteFreeCount(static_cast<std::uint32_t>(fresh.size() + (directoryCluster ? 1 : 0)), 0,
                       fresh.empty() ? (directoryCluster ? *directoryCluster : 0xFFFFFFFF) : fresh.back());
    });
}

}  // namespace noctivor::platform::fat
