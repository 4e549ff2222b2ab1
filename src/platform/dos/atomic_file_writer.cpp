#include "platform/dos/atomic_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_errors.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/save_temporaries.h"
#include "platform/dos/unique_descriptor.h"
#include "platform/host/stop_signals.h"
#include "platform/host/stopping_io.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/wiped_bytes.h"

namespace noctivor::platform::dos {
namespace {

// The errno given for a file that changed since it was read: DOS reported
// another program's hold on a file as a sharing violation, "Permission denied".
constexpr int kChangedMeanwhile = EBUSY;
// The errno given for a first file that found one already there.
constexpr int kAppearedMeanwhile = EEXIST;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The digest of the first `length` bytes of an open file; a stop signal ends the run.
ContentDigest DigestOfStart(int fd, std::uint64_t length) {
    ContentDigest digest;
    char buffer[65536];
    while (digest.length() < length) {
        const std::uint64_t wanted = std::min<std::uint64_t>(sizeof buffer, length - digest.length());
        const ssize_t n = host::ReadUnlessStopped(fd, buffer, static_cast<std::size_t>(wanted));
        if (n <= 0) break;
        digest.Add(buffer, static_cast<std::size_t>(n));
    }
    return digest;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path, std::optional<LoadedFile> loaded)
    : path_(path), target_(FinalLinkTarget(path)), name_(NameOf(target_)), loaded_(std::move(loaded)) {
    try {
        Create();
    } catch (...) {
        Abandon();  // a stop signal, too, leaves nothing behind
        throw;
    }
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, MustBeAbsent)
    : path_(path), target_(path), name_(NameOf(path)), mustBeAbsent_(true) {
    try {
        // A link at the name, even one that leads nowhere, is a file there.
        struct stat named {};
        if (lstat(path_.c_str(), &named) == 0) FailWith(kAppearedMeanwhile, true, services::kPlaceOpenWrite);
        Create();
    } catch (...) {
        Abandon();
        throw;
    }
}

void AtomicFileWriter::Create() {
    // Links are followed as they were when the file was read: a link swapped
    // in or pointed elsewhere since then would send the save to another file.
    if (loaded_ && (loaded_->hostPath != path_ || loaded_->finalPath != target_)) {
        FailWith(kChangedMeanwhile, true, services::kPlaceOpenWrite);
    }
    struct stat info {};
    if (stat(target_.c_str(), &info) == 0) {
        targetExisted_ = true;
        if (S_ISDIR(info.st_mode)) FailWith(EISDIR, true, services::kPlaceOpenWrite);
        // A file without any write bit is read-only, as with DOS's attribute;
        // this holds for root too, who could otherwise rename over it.
        if ((info.st_mode & 0222) == 0) FailWith(EACCES, true, services::kPlaceOpenWrite);
        if (access(target_.c_str(), W_OK) != 0 && errno != EROFS) FailWith(errno, true, services::kPlaceOpenWrite);
    } else if (errno != ENOENT) {
        FailWith(errno, false, services::kPlaceOpenWrite);
    } else {
        struct stat parent {};
        if (stat(DirectoryOf(target_).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
            FailWith(ENOTDIR, false, services::kPlaceOpenWrite);
        }
    }

    if (const int error = lock_.Open(DirectoryOf(target_)); error != 0)
        FailWith(error, targetExisted_, services::kPlaceOpenWrite);
    CheckTheDirectoryIsTheLoadedOne();
    {
        // Under the lock, so that clearing the files of runs that are gone
        // never meets a file that a live run has created but not yet locked.
        const LockHeld held(lock_);
        if (const int error = lock_.Lock(); error != 0) FailWith(error, targetExisted_, services::kPlaceOpenWrite);
        ClearAbandonedTemporaries(lock_.descriptor(), name_);
        fd_ = CreateTemporary(lock_.descriptor(), name_, temporaryName_);
        if (fd_ < 0) FailWith(errno, targetExisted_, services::kPlaceOpenWrite);
    }
    temporaryExists_ = true;
    if (targetExisted_) {
        // The replacement keeps the old file's permissions (and owner, where allowed).
        if (fchmod(fd_, info.st_mode & 07777) != 0) FailWith(errno, true, services::kPlaceOpenWrite);
        if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
            // Only root may give a file away; anyone else keeps the file as their own.
        }
    } else if (fchmod(fd_, 0600) != 0) {
        // A new file is the owner's alone whatever the umask: a umask that took
        // the owner's write bit would make it read-only to the next save.
        FailWith(errno, false, services::kPlaceOpenWrite);
    }
}

void AtomicFileWriter::CheckTheDirectoryIsTheLoadedOne() {
    if (!loaded_) return;
    struct stat directory {};
    if (fstat(lock_.descriptor(), &directory) != 0 || directory.st_dev != loaded_->directoryDevice ||
        directory.st_ino != loaded_->directoryInode) {
        FailWith(kChangedMeanwhile, true, services::kPlaceOpenWrite);
    }
}

// Under the lock: DOS names ignore case, so "duskveil.cfg" made meanwhile is
// the same file to the screen saver.
bool AtomicFileWriter::AnyFileAtTheName() const {
    const std::optional<std::string> spelled = DriveMap(DirectoryOf(target_)).HostPath(name_);
    struct stat named {};
    return !spelled || fstatat(lock_.descriptor(), NameOf(*spelled).c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 ||
           errno != ENOENT;
}

void AtomicFileWriter::RenameIntoPlace() {
    if (!mustBeAbsent_) {
        if (renameat(lock_.descriptor(), temporaryName_.c_str(), lock_.descriptor(), name_.c_str()) != 0) {
            FailWith(errno, targetExisted_, services::kPlaceClose);
        }
        return;
    }
    if (AnyFileAtTheName()) FailWith(kAppearedMeanwhile, true, services::kPlaceClose);
    // The screen saver takes no lock: only the rename itself can refuse a
    // file that came a moment ago. A file system that cannot say so, or a C
    // library without renameat2 (the web page's), gets the check above alone.
#ifdef RENAME_NOREPLACE
    if (renameat2(lock_.descriptor(), temporaryName_.c_str(), lock_.descriptor(), name_.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST) FailWith(kAppearedMeanwhile, true, services::kPlaceClose);
    if (errno != EINVAL && errno != ENOSYS) FailWith(errno, false, services::kPlaceClose);
#endif
    if (renameat(lock_.descriptor(), temporaryName_.c_str(), lock_.descriptor(), name_.c_str()) != 0) {
        FailWith(errno, false, services::kPlaceClose);
    }
}

bool AtomicFileWriter::StillTheLoadedFile() const {
    const LoadedFile& loaded = *loaded_;
    if (FinalLinkTarget(path_) != target_) return false;
    struct stat named {};
    if (fstatat(lock_.descriptor(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(named.st_mode) || named.st_dev != loaded.device || named.st_ino != loaded.inode ||
        named.st_size != loaded.size || !SameTime(named.st_mtim, loaded.modified)) {
        return false;
    }
    const UniqueDescriptor file(
        openat(lock_.descriptor(), name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!file.valid() || fstat(file.get(), &opened) != 0 || opened.st_ino != loaded.inode ||
        opened.st_dev != loaded.device) {
        return false;
    }
    return DigestOfStart(file.get(), loaded.read.length()) == loaded.read;
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

void AtomicFileWriter::Abandon() {
    Wipe(buffer_);  // the scrambled password
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (temporaryExists_) unlinkat(lock_.descriptor(), temporaryName_.c_str(), 0);
    temporaryExists_ = false;
    lock_.Close();
}

void AtomicFileWriter::FailWith(int error, bool fileExists, std::uint16_t place) {
    Abandon();
    // Our own refusals carry an errno only for the DOS message: say them in
    // words, of the file by the name the run was given (a link swapped in
    // meanwhile leads elsewhere).
    std::string reason;
    if (error == kChangedMeanwhile) {
        reason = "changed by someone else since this run read it; nothing was saved, run noctivor again";
    } else if (error == kAppearedMeanwhile) {
        reason = "came into being while this run made a first one; nothing was saved";
    } else if (error == EWOULDBLOCK) {
        reason = "another run is saving it; nothing was saved, try again";
    }
    const std::string& named = reason.empty() ? target_ : path_;
    services::Fail(DosMessageForErrno(error, FileAccess::kSaving, fileExists), place,
                   {named, error, std::move(reason)});
}

void AtomicFileWriter::Commit() {
    std::size_t written = 0;
    while (written < buffer_.size()) {
        const ssize_t n = host::WriteUnlessStopped(fd_, buffer_.data() + written, buffer_.size() - written);
        if (n < 0) FailWith(errno, true, services::kPlaceWrite);
        if (n == 0) FailWith(ENOSPC, true, services::kPlaceWrite);  // the disk took fewer bytes than were written
        written += static_cast<std::size_t>(n);
    }
    if (fsync(fd_) != 0) FailWith(errno, true, services::kPlaceWrite);
    struct stat ours {};
    if (fstat(fd_, &ours) != 0) FailWith(errno, true, services::kPlaceWrite);

    // Up to here the old file stands: a stop now ends the run with nothing changed.
    host::StopSignals::EndRunIfPending();
    const LockHeld held(lock_);
    if (const int error = lock_.Lock(); error != 0) FailWith(error, true, services::kPlaceClose);
    // Closed under the lock: until then its own flock marks the temporary
    // file as held, and from then on no other run may clear it.
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) FailWith(errno, true, services::kPlaceClose);
    if (loaded_ && !StillTheLoadedFile()) FailWith(kChangedMeanwhile, true, services::kPlaceClose);
    RenameIntoPlace();
    temporaryExists_ = false;
    // Only this run's own bytes in place count as saved.
    struct stat now {};
    if (fstatat(lock_.descriptor(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != ours.st_dev ||
        now.st_ino != ours.st_ino) {
        FailWith(kChangedMeanwhile, true, services::kPlaceClose);
    }
    // Make the rename itself durable.
    if (fsync(lock_.descriptor()) != 0 && errno != EINVAL) FailWith(errno, true, services::kPlaceClose);
}

}  // namespace noctivor::platform::dos
