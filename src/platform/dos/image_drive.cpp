#include "platform/dos/image_drive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

#include "platform/dos/dos_errors.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/short_name.h"
#include "platform/fat/volume_fault.h"
#ifndef __EMSCRIPTEN__
#include "platform/host/files/open_file_users.h"
#endif
#include "platform/host/files/unique_descriptor.h"
#include "platform/host/process/stop_signals.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/wiped_bytes.h"

namespace noctivor::platform::dos {
namespace {

using ImageFinding = services::FailureDetail::ImageFinding;

[[noreturn]] void FailOn(const std::string &image, const std::string &message, std::uint16_t place, int error,
                         std::string reason, ImageFinding finding = ImageFinding::kNone) {
    services::Fail(message, place, {image, error, std::move(reason), std::nullopt, finding});
}

// A save refused for a cause of the image's, which the app words.
[[noreturn]] void Refuse(const std::string &image, std::uint16_t place, int error, services::SaveRefusal refusal) {
    refusal.inDiskImage = true;
    services::Fail("Permission denied", place, {image, error, {}, std::move(refusal)});
}

using RefusalKind = services::SaveRefusal::Kind;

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

// An image whose bytes are read on demand, as the reading rules ask for them.
class ImageInput : public ByteInput {
public:
    ImageInput(int fd, std::string image, save::ContentDigest &digest)
        : fd_(fd), image_(std::move(image)), bytes_(fd), digest_(digest) {}
    ~ImageInput() override {
        close(fd_);
        WipeBytes(buffer_, highWater_);
    }
    ImageInput(const ImageInput &) = delete;
    ImageInput &operator=(const ImageInput &) = delete;

    fat::ImageBytes &bytes() { return bytes_; }
    void Open(std::unique_ptr<fat::FatVolume> volume, fat::RootFile file) {
        volume_ = std::move(volume);
        file_ = std::move(file);
    }

    int Next() override {
        if (position_ == length_) {
            if (offset_ >= file_.size) return -1;
            host::process::StopSignals::EndRunIfPending();
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer_, file_.size - offset_));
            try {
                volume_->Read(file_, offset_, buffer_, wanted);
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
    int fd_;
    std::string image_;
    fat::DescriptorImage bytes_;
    save::ContentDigest &digest_;
    std::unique_ptr<fat::FatVolume> volume_;
    fat::RootFile file_;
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

// The image's lock against other runs' saves: a flock on a descriptor open
// for writing, which only those who may write the image can take.
void LockAgainstOtherRuns(int fd, const std::string &image) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ImageDrive::kWaitMilliseconds);
    for (;;) {
        host::process::StopSignals::EndRunIfPending();
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            FailOn(image, DosMessageForErrno(errno, FileAccess::kSaving, true), services::kPlaceClose, errno, {});
        if (std::chrono::steady_clock::now() >= deadline)
            Refuse(image, services::kPlaceClose, EBUSY, {RefusalKind::kHeldByAnotherRun});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The web page's image lives in its own memory, where no other program can
// have it open: the search for one (/proc, open-file-description locks) stays
// out of its build.
#ifdef __EMSCRIPTEN__
void RefuseIfUsedBy(int, const std::string &, std::uint16_t) {}
void LockWhileWriting(int, const std::string &, std::uint16_t) {}
#else
void RefuseIfUsedBy(int fd, const std::string &image, std::uint16_t place) {
    struct stat info {};
    if (fstat(fd, &info) != 0) FailOn(image, "Device I/O error", place, errno, {});
    bool ourOwnLock = false;
    for (const host::files::FileUser &user : host::files::OtherUsersOf(info.st_dev, info.st_ino)) {
        // Other runs of noctivor keep to the lock; their descriptors are no
        // emulator's.
        if (user.thisProgram) {
            ourOwnLock = ourOwnLock || user.locking;
            continue;
        }
        if (user.writing || user.locking) {
            services::SaveRefusal inUse{RefusalKind::kImageInUse};
            inUse.holder = services::SaveRefusal::Process{static_cast<int>(user.pid), 0, user.command};
            inUse.writing = user.writing;
            Refuse(image, place, EBUSY, std::move(inUse));
        }
    }
    if (!ourOwnLock && host::files::LockedAgainstWriting(fd)) Refuse(image, place, EBUSY, {RefusalKind::kImageInUse});
}

// Held while writing, so that a QEMU started meanwhile refuses the image.
void LockWhileWriting(int fd, const std::string &image, std::uint16_t place) {
    struct flock writing {};
    writing.l_type = F_WRLCK;
    writing.l_whence = SEEK_SET;
    // A system without such locks has no QEMU to keep out either.
    if (fcntl(fd, F_OFD_SETLK, &writing) != 0 && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        Refuse(image, place, EBUSY, {RefusalKind::kImageInUse});
}
#endif

}  // namespace

void ImageDrive::RefuseIfInUse(std::uint16_t place) const {
    const host::files::UniqueDescriptor fd(open(imagePath_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return;  // opening the file itself says what is wrong
    RefuseIfUsedBy(fd.get(), imagePath_, place);
}

std::unique_ptr<ByteInput> ImageDrive::OpenForReading(const ByteString &dosName, LoadedImageFile &loaded) const {
    const std::uint16_t place = services::kPlaceOpenRead;
    const std::string shortName = ShortNameIn(imagePath_, dosName, place);
    const int fd = open(imagePath_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) FailOn(imagePath_, DosMessageForErrno(errno, FileAccess::kLoading, false), place, errno, {});
    std::unique_ptr<ImageInput> input;
    try {
        input = std::make_unique<ImageInput>(fd, imagePath_, loaded.read);
    } catch (const fat::VolumeFault &fault) {
        close(fd);
        FailFor(imagePath_, fault, place, FileAccess::kLoading);
    }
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
    const host::files::UniqueDescriptor fd(open(imagePath_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) FailOn(imagePath_, DosMessageForErrno(errno, FileAccess::kSaving, true), place, errno, {});
    if (!mustBeAbsent) return;
    try {
        fat::DescriptorImage bytes(fd.get());
        const fat::FatVolume volume(bytes);
        if (volume.FindInRoot(shortName)) Refuse(imagePath_, place, EEXIST, {RefusalKind::kAppearedMeanwhile});
    } catch (const fat::VolumeFault &fault) {
        FailFor(imagePath_, fault, place, FileAccess::kSaving);
    }
}

void ImageDrive::Save(const ByteString &dosName, const ByteString &bytes, const LoadedImageFile *loaded,
                      bool mustBeAbsent, std::vector<services::FileWarning> &warnings) const {
    const std::uint16_t place = services::kPlaceClose;
    const std::string shortName = ShortNameIn(imagePath_, dosName, place);
    const host::files::UniqueDescriptor fd(open(imagePath_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) FailOn(imagePath_, DosMessageForErrno(errno, FileAccess::kSaving, true), place, errno, {});
    LockAgainstOtherRuns(fd.get(), imagePath_);
    // Just before the first write: an emulator started meanwhile would write
    // its own copy over this save.
    RefuseIfUsedBy(fd.get(), imagePath_, place);
    LockWhileWriting(fd.get(), imagePath_, place);
    host::process::StopSignals::EndRunIfPending();
    try {
        fat::DescriptorImage image(fd.get());
        fat::FatVolume volume(image);
        const std::optional<fat::RootFile> file = volume.FindInRoot(shortName);
        const fat::DosStamp stamp = fat::DosStampOf(static_cast<std::int64_t>(std::time(nullptr)));
        if (mustBeAbsent && file) Refuse(imagePath_, place, EEXIST, {RefusalKind::kAppearedMeanwhile});
        if (loaded && (!file || file->entryOffset != loaded->entryOffset || file->entry != loaded->entry ||
                       DigestOf(volume, *file, loaded->read.length()) != loaded->read)) {
            Refuse(imagePath_, place, EBUSY, {RefusalKind::kChangedMeanwhile});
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
    const host::files::UniqueDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return std::string(std::strerror(errno));
    try {
        const fat::DescriptorImage bytes(fd.get());
        fat::LocateVolume(bytes);
    } catch (const fat::VolumeFault &fault) {
        return fault.what;
    }
    return std::nullopt;
}

std::optional<services::FatalError> ImageSaveWouldFail(const std::string &image, const ByteString &dosName,
                                                       bool firstFile) {
    if (firstFile) return std::nullopt;  // a file already there is refused as such before
    const host::files::UniqueDescriptor fd(open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return std::nullopt;
    try {
        fat::DescriptorImage bytes(fd.get());
        const fat::FatVolume volume(bytes);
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
    const host::files::UniqueDescriptor fd(open(image.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return false;
    try {
        fat::DescriptorImage bytes(fd.get());
        const fat::FatVolume volume(bytes);
        return volume.FindInRoot(ShortNameIn(image, dosName, services::kPlaceOpenWrite)).has_value();
    } catch (const fat::VolumeFault &) {
        return false;
    } catch (const services::FatalError &) {
        return false;
    }
}

}  // namespace noctivor::platform::dos
