#include "dos/atomic_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "dos/dos_errors.h"
#include "services/failure_places.h"
#include "services/run_end.h"

namespace noctivor::platform {
namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string FinalLinkTarget(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        char buffer[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), buffer, sizeof buffer - 1);
        if (length < 0) return current;
        const std::string link(buffer, static_cast<std::size_t>(length));
        current = (!link.empty() && link[0] == '/') ? link : DirectoryOf(current) + "/" + link;
    }
    return current;  // a loop of links; opening it reports the error
}

std::string AtomicFileWriter::TemporaryPathFor(const std::string& target) {
    return DirectoryOf(target) + "/." + NameOf(target) + ".noctivor-save";
}

AtomicFileWriter::AtomicFileWriter(const std::string& path)
    : target_(FinalLinkTarget(path)), temporary_(TemporaryPathFor(target_)) {
    struct stat info {};
    if (stat(target_.c_str(), &info) == 0) {
        targetExisted_ = true;
        if (S_ISDIR(info.st_mode)) FailWith(EISDIR, true, kPlaceOpenWrite);
        // A file without any write bit is read-only, as with DOS's attribute;
        // this holds for root too, who could otherwise rename over it.
        if ((info.st_mode & 0222) == 0) FailWith(EACCES, true, kPlaceOpenWrite);
        if (access(target_.c_str(), W_OK) != 0 && errno != EROFS) FailWith(errno, true, kPlaceOpenWrite);
    } else if (errno != ENOENT) {
        FailWith(errno, false, kPlaceOpenWrite);
    } else {
        struct stat parent {};
        if (stat(DirectoryOf(target_).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) {
            FailWith(ENOTDIR, false, kPlaceOpenWrite);
        }
    }

    // A temporary file left by a killed run is stale: clear it and start afresh.
    unlink(temporary_.c_str());
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) FailWith(errno, targetExisted_, kPlaceOpenWrite);
    if (targetExisted_) {
        // The replacement keeps the old file's permissions (and owner, where allowed).
        if (fchmod(fd_, info.st_mode & 07777) != 0) FailWith(errno, true, kPlaceOpenWrite);
        if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
            // Only root may give a file away; anyone else keeps the file as their own.
        }
    } else if (fchmod(fd_, 0600) != 0) {
        // A new file is the owner's alone whatever the umask: a umask that took
        // the owner's write bit would make it read-only to the next save.
        FailWith(errno, false, kPlaceOpenWrite);
    }
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

void AtomicFileWriter::Abandon() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
        unlink(temporary_.c_str());
    }
}

void AtomicFileWriter::FailWith(int error, bool fileExists, std::uint16_t place) {
    Abandon();
    Fail(DosMessageForErrno(error, FileAccess::kSaving, fileExists), place, {target_, error, {}});
}

void AtomicFileWriter::Commit() {
    std::size_t written = 0;
    while (written < buffer_.size()) {
        const ssize_t n = write(fd_, buffer_.data() + written, buffer_.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailWith(errno, true, kPlaceWrite);
        }
        if (n == 0) FailWith(ENOSPC, true, kPlaceWrite);  // the disk took fewer bytes than were written
        written += static_cast<std::size_t>(n);
    }
    if (fsync(fd_) != 0) FailWith(errno, true, kPlaceWrite);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temporary_.c_str());
        Fail(DosMessageForErrno(error, FileAccess::kSaving, true), kPlaceClose, {target_, error, {}});
    }
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        unlink(temporary_.c_str());
        Fail(DosMessageForErrno(error, FileAccess::kSaving, targetExisted_), kPlaceClose, {target_, error, {}});
    }
    // Make the rename itself durable.
    const int directory = open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        const int synced = fsync(directory);
        const int error = errno;
        close(directory);
        if (synced != 0 && error != EINVAL) {
            Fail(DosMessageForErrno(error, FileAccess::kSaving, true), kPlaceClose, {target_, error, {}});
        }
    }
}

}  // namespace noctivor::platform
