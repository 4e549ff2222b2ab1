#include "platform/save/atomic_file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/host/files/host_paths.h"
#include "platform/host/files/stopping_io.h"
#include "platform/host/files/unique_descriptor.h"
#include "platform/host/process/stop_signals.h"
#include "platform/save/lock_holder.h"
#include "platform/save/save_check.h"
#include "platform/save/save_failure.h"
#include "platform/save/save_temporaries.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/wiped_bytes.h"

namespace noctivor::platform::save {
namespace {

using host::files::DirectoryOf;
using host::files::FinalLinkTarget;
using host::files::NameOf;
using host::files::UniqueDescriptor;

// How a file system without Unix permissions (FAT, exFAT, some network
// shares) refuses chmod and chown; cp and editors go on after these too.
bool KeepsNoPermissions(int error) {
    return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The digest of the first `length` bytes of an open file; a stop signal ends the run.
ContentDigest DigestOfStart(int fd, std::uint64_t length) {
    ContentDigest digest;
    char buffer[65536];
    while (digest.length() < length) {
        const std::uint64_t wanted = std::min<std::uint64_t>(sizeof buffer, length - digest.length());
        const ssize_t n = host::files::ReadUnlessStopped(fd, buffer, static_cast<std::size_t>(wanted));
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

AtomicFileWriter::AtomicFileWriter(const std::string& path, MustBeAbsent absent)
    : path_(path), target_(path), name_(NameOf(path)), mustBeAbsent_(true), sameName_(absent.sameName) {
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
        if (const int error = ReplaceRefusal(target_, info); error != 0)
            FailWith(error, true, services::kPlaceOpenWrite);
    } else if (errno != ENOENT) {
        FailWith(errno, false, services::kPlaceOpenWrite);
    } else {
        struct stat parent {};
        if (stat(DirectoryOf(target_).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
            FailWith(ENOTDIR, false, services::kPlaceOpenWrite);
        }
    }

    if (const int error = lock_.Open(DirectoryOf(target_), name_); error != 0)
        FailWith(error, targetExisted_, services::kPlaceOpenWrite);
    CheckTheDirectoryIsTheLoadedOne();
    struct stat fresh {};
    {
        // Under the lock, so that clearing the files of runs that are gone
        // never meets a file that a live run has created but not yet locked.
        const LockHeld held(lock_);
        if (const int error = lock_.Lock(); error != 0) FailToLock(error, services::kPlaceOpenWrite);
        fd_ = CreateTemporary(lock_.descriptor(), name_, temporaryName_);
        if (fd_ < 0) FailWith(errno, targetExisted_, services::kPlaceOpenWrite);
        temporaryExists_ = true;
        if (fstat(fd_, &fresh) != 0) FailWith(errno, targetExisted_, services::kPlaceOpenWrite);
        // A leftover has the mode a temporary file is made with here, or
        // the one a save gives it before the rename.
        std::vector<mode_t> temporaryModes = {0600, fresh.st_mode};
        if (targetExisted_) temporaryModes.push_back(info.st_mode);
        ClearAbandonedTemporaries(lock_.descriptor(), name_, temporaryModes, temporaryName_);
    }
    if (targetExisted_) {
        KeepTheOldFilesOwnerAndMode(info, fresh);
        KeepTheOldFilesAttributes();
    } else if (fchmod(fd_, 0600) != 0) {
        // A new file is the owner's alone whatever the umask: a umask that took
        // the owner's write bit would make it read-only to the next save.
        if (!KeepsNoPermissions(errno)) FailWith(errno, false, services::kPlaceOpenWrite);
        Warn(services::FileWarning::Kind::kModeNotKept, errno);
    }
}

void AtomicFileWriter::KeepTheOldFilesOwnerAndMode(const struct stat& old, const struct stat& fresh) {
    // The owner first: a change of owner may clear the set-id bits the mode brings back.
    if ((old.st_uid != fresh.st_uid || old.st_gid != fresh.st_gid) && fchown(fd_, old.st_uid, old.st_gid) != 0) {
        // Only root may give a file away; anyone else keeps the file as their own.
        if (geteuid() == 0 || errno != EPERM) Warn(services::FileWarning::Kind::kOwnerNotKept, errno);
    }
    if (fchmod(fd_, old.st_mode & 07777) != 0) {
        if (!KeepsNoPermissions(errno)) FailWith(errno, true, services::kPlaceOpenWrite);
        Warn(services::FileWarning::Kind::kModeNotKept, errno);
    }
}

void AtomicFileWriter::KeepTheOldFilesAttributes() {
#ifdef __EMSCRIPTEN__
    // The web page's files live in memory, which keeps no extended
    // attributes (its C library declares the calls but has none of them).
    return;
#else
    // The ACL is one of them (system.posix_acl_access). Read from the name
    // the save replaces, not following a link that stands there now.
    std::vector<char> names;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = llistxattr(target_.c_str(), nullptr, 0);
        if (size >= 0) names.resize(static_cast<std::size_t>(size));
        const ssize_t listed = size < 0 ? -1 : size == 0 ? 0 : llistxattr(target_.c_str(), names.data(), names.size());
        if (listed >= 0) {
            names.resize(static_cast<std::size_t>(listed));
            break;
        }
        if (errno == ENOTSUP || errno == ENOSYS) return;  // a file system without them
        if (errno != ERANGE || attempt == 2) {
            Warn(services::FileWarning::Kind::kAttributesNotKept, errno);
            return;
        }
    }
    int failed = 0;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        std::vector<char> value;
        ssize_t length = lgetxattr(target_.c_str(), name.c_str(), nullptr, 0);
        if (length > 0) {
            value.resize(static_cast<std::size_t>(length));
            length = lgetxattr(target_.c_str(), name.c_str(), value.data(), value.size());
        }
        if (length < 0 || fsetxattr(fd_, name.c_str(), value.data(), static_cast<std::size_t>(length), 0) != 0) {
            if (errno != ENOTSUP && failed == 0) failed = errno;
        }
    }
    if (failed != 0) Warn(services::FileWarning::Kind::kAttributesNotKept, failed);
#endif
}

void AtomicFileWriter::Warn(services::FileWarning::Kind kind, int error) {
    warnings_.push_back({kind, target_, error});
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
// the same file to the screen saver. A folder that cannot be read counts as
// holding one.
bool AtomicFileWriter::AnyFileAtTheName() const { return OtherSpellingBeside(true).has_value(); }

// The first entry of the folder that DOS takes for the target's name, the
// name itself too when `itself`; nullopt when none. A folder that cannot be
// read gives its own "." as one.
std::optional<std::string> AtomicFileWriter::OtherSpellingBeside(bool itself) const {
    const int fd = openat(lock_.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        NoteDescriptorShortage(errno);
        return ".";
    }
    std::unique_ptr<DIR, int (*)(DIR*)> directory(fdopendir(fd), closedir);
    if (!directory) {
        NoteDescriptorShortage(errno);
        close(fd);
        return ".";
    }
    while (const dirent* entry = readdir(directory.get())) {
        if (entry->d_name == name_) {
            if (itself) return name_;
        } else if (sameName_ != nullptr && sameName_(entry->d_name, name_)) {
            return std::string(entry->d_name);
        }
    }
    return std::nullopt;
}

void AtomicFileWriter::RenameIntoPlace() {
    if (!mustBeAbsent_) {
        if (renameat(lock_.descriptor(), temporaryName_.c_str(), lock_.descriptor(), name_.c_str()) != 0) {
            FailWith(errno, targetExisted_, services::kPlaceClose);
        }
        return;
    }
    if (AnyFileAtTheName()) {
        FailIfDescriptorsRanShort(services::kPlaceClose);
        FailWith(kAppearedMeanwhile, true, services::kPlaceClose);
    }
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
    if (!file.valid()) NoteDescriptorShortage(errno);
    struct stat opened {};
    if (!file.valid() || fstat(file.get(), &opened) != 0 || opened.st_ino != loaded.inode ||
        opened.st_dev != loaded.device) {
        return false;
    }
    return DigestOfStart(file.get(), loaded.read.length()) == loaded.read;
}

void AtomicFileWriter::NoteDescriptorShortage(int error) const {
    if (error == EMFILE || error == ENFILE) descriptorShortage_ = error;
}

void AtomicFileWriter::FailIfDescriptorsRanShort(std::uint16_t place) {
    if (descriptorShortage_ != 0) FailWith(descriptorShortage_, targetExisted_, place);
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
    // Our own refusals carry an errno only for the DOS message: they say
    // what happened, of the file by the name the run was given (a link
    // swapped in meanwhile leads elsewhere).
    std::optional<services::SaveRefusal> refusal;
    if (error == kChangedMeanwhile) {
        refusal = services::SaveRefusal{services::SaveRefusal::Kind::kChangedMeanwhile};
    } else if (error == kAppearedMeanwhile) {
        refusal = services::SaveRefusal{services::SaveRefusal::Kind::kAppearedMeanwhile};
    }
    const std::string& named = refusal ? path_ : target_;
    throw SaveFailure{error, fileExists, place, named, std::move(refusal)};
}

void AtomicFileWriter::FailToLock(int error, std::uint16_t place) {
    using Kind = services::SaveRefusal::Kind;
    const auto process = [](const LockHolder& holder) {
        return services::SaveRefusal::Process{static_cast<int>(holder.pid), static_cast<std::uint32_t>(holder.uid)};
    };
    services::SaveRefusal refusal;
    if (error == EWOULDBLOCK) {
        const std::optional<LockHolder> holder = lock_.holder();
        // Only a writer of the file can hold its lock: someone who may change it anyway.
        if (holder && holder->uid != geteuid()) {
            refusal.kind = Kind::kHeldByAnotherUser;
            refusal.holder = process(*holder);
        } else {
            refusal.kind = Kind::kHeldByAnotherRun;
        }
    } else if (error == EPERM) {
        const SaveLock::Stranger& stranger = lock_.stranger();
        refusal.kind = Kind::kStrangersLockFile;
        refusal.lockFile = stranger.name;
        if (stranger.plainFile) refusal.lockFileOwner = static_cast<std::uint32_t>(stranger.owner);
        if (stranger.holder) refusal.holder = process(*stranger.holder);
    } else {
        FailWith(error, targetExisted_, place);
    }
    Abandon();
    throw SaveFailure{error, targetExisted_, place, path_, std::move(refusal)};
}

void AtomicFileWriter::Commit() {
    std::size_t written = 0;
    while (written < buffer_.size()) {
        const ssize_t n = host::files::WriteUnlessStopped(fd_, buffer_.data() + written, buffer_.size() - written);
        if (n < 0) FailWith(errno, true, services::kPlaceWrite);
        if (n == 0) FailWith(ENOSPC, true, services::kPlaceWrite);  // the disk took fewer bytes than were written
        written += static_cast<std::size_t>(n);
    }
    if (fsync(fd_) != 0) FailWith(errno, true, services::kPlaceWrite);
    struct stat ours {};
    if (fstat(fd_, &ours) != 0) FailWith(errno, true, services::kPlaceWrite);

    // Up to here the old file stands: a stop now ends the run with nothing changed.
    host::process::StopSignals::EndRunIfPending();
    const LockHeld held(lock_);
    if (const int error = lock_.Lock(); error != 0) FailToLock(error, services::kPlaceClose);
    // The temporary file stays open through the rename: its own flock marks
    // it as held, so that no other run clears it first.
    if (loaded_ && !StillTheLoadedFile()) {
        FailIfDescriptorsRanShort(services::kPlaceClose);
        FailWith(kChangedMeanwhile, true, services::kPlaceClose);
    }
    RenameIntoPlace();
    temporaryExists_ = false;
    // Only this run's own bytes in place count as saved.
    struct stat now {};
    if (fstatat(lock_.descriptor(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != ours.st_dev ||
        now.st_ino != ours.st_ino) {
        FailWith(kChangedMeanwhile, true, services::kPlaceClose);
    }
    // Saved: the new bytes are on the disk under the name. What fails from
    // here on is said, but cannot make the old file come back.
    if (mustBeAbsent_) {
        // Another spelling that came between the check and the rename (the
        // screen saver's own save, say) stands beside the new file now, and
        // the two are one file to DOS: said, since neither may be taken away.
        if (const auto other = OtherSpellingBeside(false); other && *other != ".") {
            warnings_.push_back({services::FileWarning::Kind::kOtherSpelling,
                                 host::files::DirectoryOf(target_) + "/" + *other, EEXIST});
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Warn(services::FileWarning::Kind::kNotDurable, errno);
    // Make the rename itself durable.
    if (fsync(lock_.descriptor()) != 0 && errno != EINVAL) Warn(services::FileWarning::Kind::kNotDurable, errno);
}

}  // namespace noctivor::platform::save
