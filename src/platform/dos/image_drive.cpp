#include "platform/dos/image_drive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/dos/dos_errors.h"
#include "platform/dos/image_file.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/short_name.h"
#include "platform/fat/volume_fault.h"
#include "platform/host/process/stop_signals.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/quoted_text.h"
#include "shared/wiped_bytes.h"

namespace noctivor::platform::dos {
namespace {

using ImageFinding = services::FailureDetail::ImageFinding;

[[noreturn]] void FailOn(const std::string &image, const std::string &message, std::uint16_t place, int error,
                         std::string reason, ImageFinding finding = ImageFinding::kNone) {
    services::Fail(message, place, {image, error, std::move(reason), std::nullopt, finding});
}

// The run-time's message for what the FAT layer found.
[[noreturn]] void FailFor(const std::string &image, const fat::VolumeFault &fault, std::uint16_t place,
                          FileAccess access) {
    switch (fault.kind) {
        case fat::VolumeFault::Kind::kNotFat:
            FailOn(image, "Disk-media error", place, 0,
                   "not a disk image that DOS could read as drive C: (" + fault.what + ")");
        case fat::VolumeFault::Kind::kDamaged:
            FailOn(image, "Device I/O error", place, 0, "the FAT volume in the image is damaged: " + fault.what,
                   ImageFinding::kDamaged);
        case fat::VolumeFault::Kind::kHostError:
            FailOn(image, DosMessageForErrno(fault.error, access, true), place, fault.error,
                   fault.what + " (" + std::strerror(fault.error) + ")");
        case fat::VolumeFault::Kind::kDiskFull:
            FailOn(image, "Disk full", place, ENOSPC, "no room in the image: " + fault.what);
        case fat::VolumeFault::Kind::kDirectoryFull:
            FailOn(image, "Too many files", place, ENOSPC, fault.what);
    }
    FailOn(image, "Device I/O error", place, 0, fault.what);
}

// The 8.3 name in the root directory that a DOS path names.
std::string ShortNameIn(const std::string &image, const ByteString &dosName, std::uint16_t place) {
    ByteString rest = dosName;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (UpperCode(CodeOf(rest[0])) != 'C') services::Fail("Path not found", place);
        rest = rest.substr(2);
    }
    while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
    // Only the root directory is read.
    if (rest.find_first_of("\\/") != ByteString::npos)
        FailOn(image, "Path not found", place, 0, "only files in the root directory of the image are used");
    const std::optional<std::string> shortName = fat::ShortNameOf(rest);
    if (!shortName) services::Fail("Bad file name", place);
    return *shortName;
}

// The image opened, or the run-time's message for why it cannot be.
std::unique_ptr<ImageFile> Opened(const std::string &image, bool forWriting, std::uint16_t place) {
    int error = 0;
    std::unique_ptr<ImageFile> file = ImageFile::Open(image, forWriting, error);
    if (file) return file;
    if (error == ImageFile::kInUse) {
        services::SaveRefusal inUse{services::SaveRefusal::Kind::kImageInUse};
        inUse.writing = true;
        RefuseImage(image, place, EBUSY, std::move(inUse));
    }
    const FileAccess access = forWriting ? FileAccess::kSaving : FileAccess::kLoading;
    FailOn(image, DosMessageForErrno(error, access, forWriting), place, error, {});
}

// An image whose bytes are read on demand, as the reading rules ask for them.
class ImageInput : public ByteInput {
public:
    ImageInput(std::unique_ptr<ImageFile> file, std::string image, save::ContentDigest &digest)
        : file_(std::move(file)), image_(std::move(image)), digest_(digest) {}
    ~ImageInput() override { WipeBytes(buffer_, highWater_); }
    ImageInput(const ImageInput &) = delete;
    ImageInput &operator=(const ImageInput &) = delete;

    fat::ImageBytes &bytes() { return file_->bytes(); }
    void Open(std::unique_ptr<fat::FatVolume> volume, fat::RootFile file) {
        volume_ = std::move(volume);
        root_ = std::move(file);
    }

    int Next() override {
        if (position_ == length_) {
            if (offset_ >= root_.size) return -1;
            host::process::StopSignals::EndRunIfPending();
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer_, root_.size - offset_));
            try {
                volume_->Read(root_, offset_, buffer_, wanted);
            } catch (const fat::VolumeFault &fault) {
                FailFor(image_, fault, services::kPlaceRead, FileAccess::kLoading);
            }
            offset_ += wanted;
            position_ = 0;
            length_ = wanted;
            highWater_ = std::max(highWater_, length_);
            digest_.Add(buffer_, length_);
        }
        return static_cast<unsigned char>(buffer_[position_++]);
    }

private:
    std::unique_ptr<ImageFile> file_;
    std::string image_;
    save::ContentDigest &digest_;
    std::unique_ptr<fat::FatVolume> volume_;
    fat::RootFile root_;
    char buffer_[65536];
    std::uint64_t offset_ = 0;
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    std::size_t highWater_ = 0;
};

// The digest of the file's first `length` bytes as the volume holds them now.
save::ContentDigest DigestOf(const fat::FatVolume &volume, const fat::RootFile &file, std::uint64_t length) {
    save::ContentDigest digest;
    char buffer[65536];
    length = std::min<std::uint64_t>(length, file.size);
    while (digest.length() < length) {
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, length - digest.length()));
        volume.Read(file, digest.length(), buffer, piece);
        digest.Add(buffer, piece);
    }
    WipeBytes(buffer, sizeof buffer);
    return digest;
}

}  // namespace

void RefuseImage(const std::string &image, std::uint16_t place, int error, services::SaveRefusal refusal) {
    refusal.inDiskImage = true;
    services::Fail("Permission denied", place, {image, error, {}, std::move(refusal)});
}

void ImageDrive::RefuseIfInUse(std::uint16_t place) const {
    int error = 0;
    const std::unique_ptr<ImageFile> file = ImageFile::Open(imagePath_, false, error);
    if (!file) return;  // opening the file itself says what is wrong
    file->RefuseIfUsedByOthers(place);
}

std::unique_ptr<ByteInput> ImageDrive::OpenForReading(const ByteString &dosName, LoadedImageFile &loaded) const {
    const std::uint16_t place = services::kPlaceOpenRead;
    const std::string shortName = ShortNameIn(imagePath_, dosName, place);
    auto input = std::make_unique<ImageInput>(Opened(imagePath_, false, place), imagePath_, loaded.read);
    try {
        auto volume = std::make_unique<fat::FatVolume>(input->bytes());
        std::optional<fat::RootFile> file = volume->FindInRoot(shortName);
        if (!file)
            FailOn(imagePath_, "File not found", place, ENOENT,
                   "holds no DUSKVEIL.CFG in the root directory of drive C: (" + volume->location().description + ")",
                   ImageFinding::kWithoutThePasswordFile);
        if (file->directory)
            FailOn(imagePath_, "Path/File access error", place, EISDIR, "a directory stands where the file should be");
        loaded.entryOffset = file->entryOffset;
        loaded.entry = file->entry;
        input->Open(std::move(volume), std::move(*file));
    } catch (const fat::VolumeFault &fault) {
        FailFor(imagePath_, fault, place, FileAccess::kLoading);
    }
    return input;
}

void ImageDrive::CheckSaveMayBegin(const ByteString &dosName, bool mustBeAbsent) const {
    const std::uint16_t place = services::kPlaceOpenWrite;
    const std::string shortName = ShortNameIn(imagePath_, dosName, place);
    const std::unique_ptr<ImageFile> file = Opened(imagePath_, true, place);
    if (!mustBeAbsent) return;
    try {
        const fat::FatVolume volume(file->bytes());
        if (volume.FindInRoot(shortName))
            RefuseImage(imagePath_, place, EEXIST, {services::SaveRefusal::Kind::kAppearedMeanwhile});
    } catch (const fat::VolumeFault &fault) {
        FailFor(imagePath_, fault, place, FileAccess::kSaving);
    }
}

void ImageDrive::Save(const ByteString &dosName, const ByteString &bytes, const LoadedImageFile *loaded,
                      bool mustBeAbsent, std::vector<services::FileWarning> &warnings) const {
    const std::uint16_t place = services::kPlaceClose;
    const std::string shortName = ShortNameIn(imagePath_, dosName, place);
    const std::unique_ptr<ImageFile> image = Opened(imagePath_, true, place);
    image->LockAgainstOtherRuns(place);
    // Just before the first write: an emulator started meanwhile would write
    // its own copy over this save.
    image->RefuseIfUsedByOthers(place);
    image->LockWhileWriting(place);
    host::process::StopSignals::EndRunIfPending();
    try {
        fat::FatVolume volume(image->bytes());
        const std::optional<fat::RootFile> file = volume.FindInRoot(shortName);
        const fat::DosStamp stamp = fat::DosStampOf(static_cast<std::int64_t>(std::time(nullptr)));
        if (mustBeAbsent && file)
            RefuseImage(imagePath_, place, EEXIST, {services::SaveRefusal::Kind::kAppearedMeanwhile});
        if (loaded && (!file || file->entryOffset != loaded->entryOffset || file->entry != loaded->entry ||
                       DigestOf(volume, *file, loaded->read.length()) != loaded->read)) {
            RefuseImage(imagePath_, place, EBUSY, {services::SaveRefusal::Kind::kChangedMeanwhile});
        }
        if (file && file->directory)
            FailOn(imagePath_, "Path/File access error", place, EISDIR, "a directory stands where the file should be");
        if (file && file->readOnly)
            FailOn(imagePath_, "Path/File access error", place, EACCES,
                   "its DUSKVEIL.CFG is read-only (its DOS attribute)");
        if (file) volume.Replace(*file, bytes, stamp);
        else volume.Create(shortName, bytes, stamp);
    } catch (const fat::VolumeFault &fault) {
        // The volume says whether its entry was already written: then the
        // new file stands, and only the cleaning up after it failed.
        if (fault.committed) {
            warnings.push_back({services::FileWarning::Kind::kNotDurable, imagePath_, fault.error});
            return;
        }
        FailFor(imagePath_, fault, place, FileAccess::kSaving);
    }
}

std::optional<std::string> NotADiskImage(const std::string &path) {
    int error = 0;
    const std::unique_ptr<ImageFile> file = ImageFile::Open(path, false, error);
    if (!file) return std::string(std::strerror(error));
    try {
        fat::LocateVolume(file->bytes());
    } catch (const fat::VolumeFault &fault) {
        return fault.what;
    }
    return std::nullopt;
}

std::optional<services::FatalError> ImageSaveWouldFail(const std::string &image, const ByteString &dosName,
                                                       bool firstFile) {
    if (firstFile) return std::nullopt;  // a file already there is refused as such before
    int error = 0;
    const std::unique_ptr<ImageFile> opened = ImageFile::Open(image, false, error);
    if (!opened) return std::nullopt;
    try {
        const fat::FatVolume volume(opened->bytes());
        const auto file = volume.FindInRoot(ShortNameIn(image, dosName, services::kPlaceOpenWrite));
        if (file && (file->readOnly || file->directory)) {
            return services::FatalError{
                "Path/File access error", services::kPlaceOpenWrite,
                services::FailureDetail{image, file->directory ? EISDIR : EACCES,
                                        file->directory ? "a directory stands where the file should be"
                                                        : "its DUSKVEIL.CFG is read-only (its DOS attribute)"}};
        }
    } catch (const fat::VolumeFault &) {
    } catch (const services::FatalError &) {
    }
    return std::nullopt;
}

bool ImageHoldsFile(const std::string &image, const ByteString &dosName) {
    int error = 0;
    const std::unique_ptr<ImageFile> opened = ImageFile::Open(image, false, error);
    if (!opened) return false;
    try {
        const fat::FatVolume volume(opened->bytes());
        return volume.FindInRoot(ShortNameIn(image, dosName, services::kPlaceOpenWrite)).has_value();
    } catch (const fat::VolumeFault &) {
        return false;
    } catch (const services::FatalError &) {
        return false;
    }
}

}  // namespace noctivor::platform::dos
