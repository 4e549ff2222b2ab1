// The FAT layer on real images made with dosfstools and sfdisk: every kind
// of drive C: read and saved (fsck.fat and mtools then read the result), the
// names as DOS and mtools write them, the order of the writes and a crash at
// each of them, and the damaged images that must be refused.
#include "platform/fat/fat_volume.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/fat/little_endian.h"
#include "platform/fat/volume_fault.h"
#include "support/disk_images.h"
#include "support/test_support.h"

namespace noctivor::platform::fat {
namespace {

using testing::DiskKind;

const std::string kCfg = "DUSKVEILCFG";
const std::string kOld = testing::PasswordFileBytes("ABC", 5);
const std::string kNew = testing::PasswordFileBytes("NEWPASS", 17);

class DiskFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = testing::MissingDiskTools();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }
    std::string Made(const DiskKind& kind, const std::string& extra = {}) {
        const std::string image = dir.File(std::string(kind.name) + std::to_string(++made_) + ".img");
        const std::string problem = testing::MakeDisk(kind, image, extra);
        EXPECT_EQ(problem, "");
        return image;
    }
    void Put(const DiskKind& kind, const std::string& image, const std::string& name, const std::string& bytes) {
        const std::string host = dir.File("put.bin");
        testing::WriteFileBytes(host, bytes);
        ASSERT_TRUE(testing::CopyIn(kind, image, host, name)) << name;
    }
    testing::TempDir dir;
    int made_ = 0;
};

std::string FileBytes(const FatVolume& volume, const RootFile& file) {
    std::string bytes(file.size, '\0');
    volume.Read(file, 0, bytes.data(), bytes.size());
    return bytes;
}

// What fsck.fat -n may say after a crash: clusters no file holds, FAT copies
// of which the first is whole, a free count marked unknown. Nothing else.
::testing::AssertionResult NothingWorseThanLostClusters(const testing::CommandResult& check) {
    if (check.status == 0 && check.output.find("Free cluster summary wrong") == std::string::npos)
        return ::testing::AssertionSuccess();
    std::size_t start = 0;
    while (start < check.output.size()) {
        const std::size_t end = check.output.find('\n', start);
        const std::string line = check.output.substr(start, end - start);
        start = end == std::string::npos ? check.output.size() : end + 1;
        const bool allowed = line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
                             line.find(" files, ") != std::string::npos ||
                             line.find("unused cluster") != std::string::npos ||
                             line.find("FATs differ but appear to be intact") != std::string::npos ||
                             line.find("Using first FAT") != std::string::npos ||
                             line.find("Free cluster summary uninitialized") != std::string::npos ||
                             line.find("Leaving filesystem unchanged") != std::string::npos;
        if (!allowed) return ::testing::AssertionFailure() << "fsck.fat -n says: " << check.output;
    }
    return ::testing::AssertionSuccess();
}

class EveryKind : public DiskFixture, public ::testing::WithParamInterface<DiskKind> {};

TEST_P(EveryKind, ReadsTheFileReplacesItAndMakesAFirstOneWithTheOtherFilesAndTheVolumeIntact) {
    const DiskKind& kind = GetParam();
    const std::string image = Made(kind);
    std::string other(5000, '\0');
    for (std::size_t i = 0; i < other.size(); ++i) other[i] = static_cast<char>(i * 7);
    Put(kind, image, "OTHER.BIN", other);
    Put(kind, image, "DUSKVEIL.CFG", kOld);

    MemoryImage bytes(testing::ReadFileBytes(image));
    {
        FatVolume volume(bytes);
        EXPECT_NE(volume.location().description.find(kind.type), std::string::npos) << volume.location().description;
        EXPECT_EQ(volume.location().offset, kind.offset);
        const auto file = volume.FindInRoot(kCfg);
        ASSERT_TRUE(file);
        EXPECT_EQ(FileBytes(volume, *file), kOld);
        // Several clusters, so that the chain is followed.
        const std::string longer = kNew + std::string(3000, 'x');
        volume.Replace(*file, longer, DosStampOf(1700000000));
        testing::WriteFileBytes(image, bytes.bytes());
        EXPECT_EQ(testing::ReadOut(kind, image, "DUSKVEIL.CFG").output, longer);
    }
    EXPECT_EQ(testing::CheckVolume(kind, image).status, 0) << testing::CheckVolume(kind, image).output;
    EXPECT_EQ(testing::ReadOut(kind, image, "OTHER.BIN").output, other);

    const std::string fresh = Made(kind);
    Put(kind, fresh, "OTHER.BIN", other);
    MemoryImage empty(testing::ReadFileBytes(fresh));
    FatVolume volume(empty);
    EXPECT_FALSE(volume.FindInRoot(kCfg));
    volume.Create(kCfg, kNew, DosStampOf(1700000000));
    testing::WriteFileBytes(fresh, empty.bytes());
    EXPECT_EQ(testing::ReadOut(kind, fresh, "DUSKVEIL.CFG").output, kNew);
    EXPECT_EQ(testing::ReadOut(kind, fresh, "OTHER.BIN").output, other);
    const testing::CommandResult check = testing::CheckVolume(kind, fresh);
    EXPECT_EQ(check.status, 0) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Disks, EveryKind, ::testing::ValuesIn(testing::DiskKinds()));

const DiskKind& Kind(const std::string& name) {
    for (const DiskKind& kind : testing::DiskKinds()) {
        if (kind.name == name) return kind;
    }
    throw std::logic_error(name);
}

TEST_F(DiskFixture, FindsTheNameInAnyCaseKeepsItsLongNameAndSkipsTheLabelAndDeletedEntries) {
    const DiskKind& floppy = Kind("floppy");
    struct Case {
        const char* stored;  // as mcopy names it: capitals, NT case bits, or a long name
        const char* label;
    };
    for (const Case& c : {Case{"DUSKVEIL.CFG", nullptr}, Case{"duskveil.cfg", nullptr}, Case{"DuskVeil.Cfg", nullptr},
                          Case{"DUSKVEIL.CFG", "DUSKVEILCFG"}}) {
        SCOPED_TRACE(c.stored);
        const std::string image = Made(floppy, c.label ? std::string("-n ") + c.label : std::string());
        // A deleted copy before the live one.
        Put(floppy, image, "DUSKVEIL.CFG", "old bytes");
        ASSERT_EQ(testing::RunCommand("mdel " + testing::Mtools(floppy, image) + " ::DUSKVEIL.CFG").status, 0);
        Put(floppy, image, c.stored, kOld);
        MemoryImage bytes(testing::ReadFileBytes(image));
        FatVolume volume(bytes);
        const auto file = volume.FindInRoot(kCfg);
        ASSERT_TRUE(file);
        EXPECT_EQ(FileBytes(volume, *file), kOld);
        volume.Replace(*file, kNew, DosStampOf(1700000000));
        testing::WriteFileBytes(image, bytes.bytes());
        const std::string listing = testing::RunCommand("mdir -b " + testing::Mtools(floppy, image) + " ::").output;
        EXPECT_NE(listing.find(c.stored), std::string::npos) << listing;  // the name as it was written
        EXPECT_EQ(testing::ReadOut(floppy, image, c.stored).output, kNew);
        EXPECT_EQ(testing::CheckVolume(floppy, image).status, 0);
    }
    // The label alone is no file.
    const std::string labelled = Made(floppy, "-n DUSKVEILCFG");
    MemoryImage bytes(testing::ReadFileBytes(labelled));
    EXPECT_FALSE(FatVolume(bytes).FindInRoot(kCfg));
}

TEST_F(DiskFixture, Fat12EntriesPackedAcrossASectorBoundary) {
    // 338 clusters before it, so that its new cluster is 341, whose entry
    // begins in the last byte of the FAT's first sector.
    const DiskKind& floppy = Kind("floppy");
    const std::string image = Made(floppy);
    Put(floppy, image, "BIG.BIN", std::string(338 * 512, 'b'));
    Put(floppy, image, "DUSKVEIL.CFG", kOld);
    MemoryImage bytes(testing::ReadFileBytes(image));
    FatVolume volume(bytes);
    const auto file = volume.FindInRoot(kCfg);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->chain, std::vector<std::uint32_t>{340});
    volume.Replace(*file, kNew, DosStampOf(1700000000));
    EXPECT_EQ(volume.FindInRoot(kCfg)->chain, std::vector<std::uint32_t>{341});
    testing::WriteFileBytes(image, bytes.bytes());
    EXPECT_EQ(testing::ReadOut(floppy, image, "DUSKVEIL.CFG").output, kNew);
    EXPECT_EQ(testing::CheckVolume(floppy, image).status, 0) << testing::CheckVolume(floppy, image).output;
}

TEST_F(DiskFixture, AFullRootDirectoryGrowsOnFat32AndIsRefusedOnFat12) {
    for (const char* name : {"floppy", "superfloppy32"}) {
        SCOPED_TRACE(name);
        const DiskKind& kind = Kind(name);
        // 16 entries: one sector of root on the floppy, one cluster on FAT32.
        const std::string image = Made(kind, kind.type == std::string("FAT32") ? "-s 1" : "-r 16");
        for (int i = 0; i < 16; ++i) Put(kind, image, "FILE" + std::to_string(i) + ".TXT", "x");
        MemoryImage bytes(testing::ReadFileBytes(image));
        FatVolume volume(bytes);
        if (kind.type == std::string("FAT12")) {
            const std::string before = bytes.bytes();
            try {
                volume.Create(kCfg, kNew, DosStampOf(1700000000));
                ADD_FAILURE() << "a full root directory took a file";
            } catch (const VolumeFault& fault) {
                EXPECT_EQ(fault.kind, VolumeFault::Kind::kDirectoryFull);
            }
            EXPECT_EQ(bytes.bytes(), before);
            continue;
        }
        volume.Create(kCfg, kNew, DosStampOf(1700000000));
        testing::WriteFileBytes(image, bytes.bytes());
        EXPECT_EQ(testing::ReadOut(kind, image, "DUSKVEIL.CFG").output, kNew);
        EXPECT_EQ(testing::ReadOut(kind, image, "FILE15.TXT").output, "x");
        const testing::CommandResult check = testing::CheckVolume(kind, image);
        EXPECT_EQ(check.status, 0) << check.output;
    }
}

// The image as a crash leaves it: the writes before the `crashAt`-th are
// done, that one and all after it are not.
class CrashingImage : public ImageBytes {
public:
    CrashingImage(MemoryImage& image, int crashAt) : image_(image), crashAt_(crashAt) {}
    std::uint64_t Size() const override { return image_.Size(); }
    void Read(std::uint64_t offset, void* into, std::size_t size) const override { image_.Read(offset, into, size); }
    void Write(std::uint64_t offset, const void* from, std::size_t size) override {
        if (writes_++ == crashAt_) throw Crash{};
        image_.Write(offset, from, size);
        order.push_back(offset);
    }
    void Sync() override {
        ++syncs;
        syncedAfter.push_back(static_cast<int>(order.size()));
    }
    struct Crash {};
    int writes() const { return writes_; }
    std::vector<std::uint64_t> order;
    std::vector<int> syncedAfter;  // how many writes each sync came after
    int syncs = 0;

private:
    MemoryImage& image_;
    int crashAt_;
    int writes_ = 0;
};

TEST_F(DiskFixture, ACrashAtAnyWriteLeavesTheOldFileOrTheNewAndAtWorstLostClusters) {
    for (const char* name : {"floppy", "partitioned16", "superfloppy32"}) {
        for (const bool create : {false, true}) {
            SCOPED_TRACE(std::string(name) + (create ? " --create" : " change"));
            const DiskKind& kind = Kind(name);
            const std::string image = Made(kind);
            Put(kind, image, "OTHER.BIN", "other");
            if (!create) Put(kind, image, "DUSKVEIL.CFG", kOld);
            const std::string original = testing::ReadFileBytes(image);
            int writes = 0;
            for (int crashAt = 0;; ++crashAt) {
                MemoryImage bytes(original);
                CrashingImage crashing(bytes, crashAt);
                bool crashed = false;
                try {
                    FatVolume volume(crashing);
                    if (create) volume.Create(kCfg, kNew, DosStampOf(1700000000));
                    else volume.Replace(*volume.FindInRoot(kCfg), kNew, DosStampOf(1700000000));
                } catch (const CrashingImage::Crash&) {
                    crashed = true;
                }
                // Each write is made durable before the next one begins.
                EXPECT_EQ(crashing.syncs, static_cast<int>(crashing.order.size()));
                for (std::size_t i = 0; i < crashing.syncedAfter.size(); ++i)
                    EXPECT_EQ(crashing.syncedAfter[i], static_cast<int>(i + 1));
                FatVolume after(bytes);
                const auto file = after.FindInRoot(kCfg);
                if (create) {
                    if (file) {
                        EXPECT_EQ(FileBytes(after, *file), kNew);
                    }
                } else {
                    ASSERT_TRUE(file);
                    const std::string held = FileBytes(after, *file);
                    EXPECT_TRUE(held == kOld || held == kNew) << held;
                }
                if (!crashed) {
                    ASSERT_TRUE(file);
                    EXPECT_EQ(FileBytes(after, *file), kNew);
                }
                testing::WriteFileBytes(image, bytes.bytes());
                EXPECT_TRUE(NothingWorseThanLostClusters(testing::CheckVolume(kind, image)))
                    << "crash at write " << crashAt;
                EXPECT_EQ(testing::ReadOut(kind, image, "OTHER.BIN").output, "other");
                // The next save, on what the crash left, keeps it so (FAT32's
                // free count must not take the lost clusters for used).
                {
                    FatVolume next(bytes);
                    if (const auto now = next.FindInRoot(kCfg)) next.Replace(*now, kOld, DosStampOf(1700000000));
                    else next.Create(kCfg, kOld, DosStampOf(1700000000));
                    testing::WriteFileBytes(image, bytes.bytes());
                    EXPECT_TRUE(NothingWorseThanLostClusters(testing::CheckVolume(kind, image)))
                        << "a save after a crash at write " << crashAt;
                }
                if (!crashed) {
                    EXPECT_EQ(testing::CheckVolume(kind, image).status, 0) << testing::CheckVolume(kind, image).output;
                    writes = crashing.writes();
                    break;
                }
            }
            // Data, each FAT copy, the entry, each FAT copy again (FAT32: the free count too).
            EXPECT_GE(writes, create ? 4 : 6);
        }
    }
}

// Damaged images, each made from a good one by changing a few bytes.
struct Damage {
    const char* what;
    const char* kind;
    std::function<void(std::string& image, const BootParameters& p, std::uint64_t offset)> change;
    VolumeFault::Kind fault;
    const char* said;  // part of what the fault says
};

void SetFat(std::string& image, const BootParameters& p, std::uint64_t offset, std::uint32_t cluster,
            std::uint32_t value) {
    for (std::uint32_t copy = 0; copy < p.fatCount; ++copy) {
        auto* fat = reinterpret_cast<unsigned char*>(image.data() + offset + p.FatOffset(copy));
        if (p.type == FatType::kFat12) {
            unsigned char* at = fat + cluster + cluster / 2;
            const std::uint16_t pair = Get16(at);
            Put16(at, (cluster & 1) ? static_cast<std::uint16_t>((pair & 0xF) | (value << 4))
                                    : static_cast<std::uint16_t>((pair & 0xF000) | value));
        } else if (p.type == FatType::kFat16) {
            Put16(fat + cluster * 2, static_cast<std::uint16_t>(value));
        } else {
            Put32(fat + cluster * 4, value);
        }
    }
}

// The first root entry (mcopy puts DUSKVEIL.CFG there on a fresh volume).
unsigned char* RootEntry(std::string& image, const BootParameters& p, std::uint64_t offset) {
    const std::uint64_t at =
        p.type == FatType::kFat32
            ? p.ClusterOffset(p.rootCluster)
            : static_cast<std::uint64_t>(p.reservedSectors + p.fatCount * p.fatSectors) * p.bytesPerSector;
    return reinterpret_cast<unsigned char*>(image.data() + offset + at);
}

TEST_F(DiskFixture, DamagedImagesAreRefusedWithWhatIsWrong) {
    const std::vector<Damage> damages = {
        {"an empty file", "floppy", [](std::string& i, auto&, auto) { i.clear(); }, VolumeFault::Kind::kNotFat,
         "empty"},
        {"random bytes", "floppy",
         [](std::string& i, auto&, auto) {
             std::mt19937 random(23);
             for (char& byte : i) byte = static_cast<char>(random());
         },
         VolumeFault::Kind::kNotFat, "neither a FAT volume"},
        {"zero bytes per sector", "floppy",
         [](std::string& i, auto&, auto o) { Put16(reinterpret_cast<unsigned char*>(i.data() + o + 11), 0); },
         VolumeFault::Kind::kNotFat, "bytes per sector 0"},
        {"zero sectors per cluster", "superfloppy16", [](std::string& i, auto&, auto o) { i[o + 13] = 0; },
         VolumeFault::Kind::kNotFat, "sectors per cluster 0"},
        {"a truncated image", "superfloppy16", [](std::string& i, auto&, auto) { i.resize(i.size() / 2); },
         VolumeFault::Kind::kNotFat, "cut short"},
        {"a partition past the end", "partitioned16", [](std::string& i, auto&, auto) { i.resize(i.size() - 512); },
         VolumeFault::Kind::kNotFat, "reaches past the end of the image"},
        {"a Linux partition only", "partitioned16",
         [](std::string& i, auto&, auto) { i[446 + 4] = static_cast<char>(0x83); }, VolumeFault::Kind::kNotFat,
         "without a DOS FAT partition (partition types 83)"},
        {"a GPT disk", "partitioned16", [](std::string& i, auto&, auto) { i[446 + 4] = static_cast<char>(0xEE); },
         VolumeFault::Kind::kNotFat, "GPT"},
        {"a chain that loops", "floppy",
         [](std::string& i, const BootParameters& p, auto o) {
             const std::uint32_t start = Get16(RootEntry(i, p, o) + 26);
             SetFat(i, p, o, start + 1, start);
         },
         VolumeFault::Kind::kDamaged, "loops at cluster"},
        {"a cluster past the end", "superfloppy16",
         [](std::string& i, const BootParameters& p, auto o) {
             SetFat(i, p, o, Get16(RootEntry(i, p, o) + 26), p.clusterCount + 5);
         },
         VolumeFault::Kind::kDamaged, "past the end of the volume"},
        {"an entry claiming 4 GiB", "floppy",
         [](std::string& i, const BootParameters& p, auto o) { Put32(RootEntry(i, p, o) + 28, 0xFFFFFFFF); },
         VolumeFault::Kind::kDamaged, "claims 4294967295 bytes"},
        {"a start cluster outside the volume", "floppy",
         [](std::string& i, const BootParameters& p, auto o) { Put16(RootEntry(i, p, o) + 26, 0xFF0); },
         VolumeFault::Kind::kDamaged, "outside the volume"},
        {"a FAT32 root chain that loops", "superfloppy32",
         [](std::string& i, const BootParameters& p, auto o) { SetFat(i, p, o, p.rootCluster, p.rootCluster); },
         VolumeFault::Kind::kDamaged, "the root directory loops"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const DiskKind& kind = Kind(damage.kind);
        const std::string image = Made(kind);
        // Three clusters' worth, so that its chain has links to damage.
        Put(kind, image, "DUSKVEIL.CFG", kOld + std::string(5000 - kOld.size(), ' '));
        std::string bytes = testing::ReadFileBytes(image);
        std::string problem;
        const auto parameters = ReadBootSector(reinterpret_cast<const unsigned char*>(bytes.data() + kind.offset),
                                               bytes.size() - kind.offset, problem);
        ASSERT_TRUE(parameters) << problem;
        damage.change(bytes, *parameters, kind.offset);
        MemoryImage damaged(bytes);
        try {
            FatVolume volume(damaged);
            volume.FindInRoot(kCfg);
            ADD_FAILURE() << "not refused";
        } catch (const VolumeFault& fault) {
            EXPECT_EQ(fault.kind, damage.fault) << fault.what;
            EXPECT_NE(fault.what.find(damage.said), std::string::npos) << fault.what;
        }
        EXPECT_EQ(damaged.bytes(), bytes);  // reading never writes
    }
}

}  // namespace
}  // namespace noctivor::platform::fat
