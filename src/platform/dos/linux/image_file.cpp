#include "platform/dos/image_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/dos/dos_errors.h"
#include "platform/fat/linux/descriptor_image.h"
#include "platform/fat/volume_fault.h"
#ifndef __EMSCRIPTEN__
#include "platform/host/files/open_file_users.h"
#endif
#include "platform/host/process/stop_signals.h"
#include "platform/services/run_end.h"

namespace noctivor::platform::dos {
namespace {

int Descriptor(std::intptr_t native) { return static_cast<int>(native); }

}  // namespace

ImageFile::ImageFile(std::string path, std::intptr_t native, bool forWriting)
    : path_(std::move(path)), native_(native), forWriting_(forWriting) {}

ImageFile::~ImageFile() { close(Descriptor(native_)); }

std::unique_ptr<ImageFile> ImageFile::Open(const std::string& path, bool forWriting, int& error) {
    // O_NONBLOCK keeps a fifo put at the name from stalling the run.
    const int fd = open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    std::unique_ptr<ImageFile> file(new ImageFile(path, fd, forWriting));
    try {
        file->bytes_ = std::make_unique<fat::DescriptorImage>(fd);
    } catch (const fat::VolumeFault& fault) {
        error = fault.error;
        return nullptr;
    }
    return file;
}

// The image's lock against other runs' saves: a flock on a descriptor open
// for writing, which only those who may write the image can take.
void ImageFile::LockAgainstOtherRuns(std::uint16_t place) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    for (;;) {
        host::process::StopSignals::EndRunIfPending();
        if (flock(Descriptor(native_), LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            services::Fail(DosMessageForErrno(errno, FileAccess::kSaving, true), place, {path_, errno, {}});
        if (std::chrono::steady_clock::now() >= deadline)
            RefuseImage(path_, place, EBUSY, {services::SaveRefusal::Kind::kHeldByAnotherRun});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The web page's image lives in its own memory, where no other program can
// have it open: the search for one (/proc, open-file-description locks) stays
// out of its build.
#ifdef __EMSCRIPTEN__
void ImageFile::RefuseIfUsedByOthers(std::uint16_t) {}
void ImageFile::LockWhileWriting(std::uint16_t) {}
#else
void ImageFile::RefuseIfUsedByOthers(std::uint16_t place) {
    const int fd = Descriptor(native_);
    struct stat info {};
    if (fstat(fd, &info) != 0) services::Fail("Device I/O error", place, {path_, errno, {}});
    bool ourOwnLock = false;
    for (const host::files::FileUser& user : host::files::OtherUsersOf(info.st_dev, info.st_ino)) {
        // Other runs of noctivor keep to the lock; their descriptors are no
        // emulator's.
        if (user.thisProgram) {
            ourOwnLock = ourOwnLock || user.locking;
            continue;
        }
        if (user.writing || user.locking) {
            services::SaveRefusal inUse{services::SaveRefusal::Kind::kImageInUse};
            inUse.holder = services::SaveRefusal::Process{static_cast<int>(user.pid), 0, user.command};
            inUse.writing = user.writing;
            RefuseImage(path_, place, EBUSY, std::move(inUse));
        }
    }
    if (!ourOwnLock && host::files::LockedAgainstWriting(fd))
        RefuseImage(path_, place, EBUSY, {services::SaveRefusal::Kind::kImageInUse});
}

// Held while writing, so that a QEMU started meanwhile refuses the image.
void ImageFile::LockWhileWriting(std::uint16_t place) {
    struct flock writing {};
    writing.l_type = F_WRLCK;
    writing.l_whence = SEEK_SET;
    // A system without such locks has no QEMU to keep out either.
    if (fcntl(Descriptor(native_), F_OFD_SETLK, &writing) != 0 && errno != EINVAL && errno != ENOSYS &&
        errno != ENOTSUP)
        RefuseImage(path_, place, EBUSY, {services::SaveRefusal::Kind::kImageInUse});
}
#endif

}  // namespace noctivor::platform::dos
