#include "platform/save/atomic_file_writer.h"

#include <windows.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/host/files/host_paths.h"
#include "platform/host/process/stop_signals.h"
#include "platform/host/windows/file_identity.h"
#include "platform/host/windows/windows_errors.h"
#include "platform/host/windows/windows_text.h"
#include "platform/save/save_failure.h"
#include "platform/services/failure_places.h"
#include "shared/wiped_bytes.h"

namespace noctivor::platform::save {
namespace {

using host::files::DirectoryOf;
using host::files::NameOf;
// How long a save waits for another run to finish its own.
constexpr auto kLockWait = std::chrono::milliseconds(1500);
constexpr int kNameAttempts = 100;

std::wstring Wide(const std::string& path) { return host::WideFromUtf8(path); }

std::string Beside(const std::string& directory, const std::string& name) {
    if (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) return directory + name;
    return directory + '\\' + name;
}

int LastErrno() { return host::ErrnoForWindowsError(GetLastError()); }

bool AnythingAt(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool DirectoryExists(const std::string& folder) {
    const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The temporary files of saves of `name`: ".NAME.noctivor-PID-N".
std::string TemporaryPrefixFor(const std::string& name) { return "." + name + ".noctivor-"; }
std::string LockNameFor(const std::string& name) { return "." + name + ".noctivor.lock"; }

// Whether the open lock file is the one at its name. The Linux program
// removes its lock file as it lets go, so a run that waited on that file
// would hold a lock no later run meets. A name whose file waits for its last
// handle to go (delete pending) still stands for it.
bool StillNamed(HANDLE lockFile, const std::wstring& lockPath) {
    BY_HANDLE_FILE_INFORMATION held{};
    if (!GetFileInformationByHandle(lockFile, &held)) return true;
    HANDLE named =
        CreateFileW(lockPath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_FILE_NOT_FOUND;
    BY_HANDLE_FILE_INFORMATION there{};
    const bool known = GetFileInformationByHandle(named, &there) != 0;
    CloseHandle(named);
    return !known || (host::IdentityOf(held).volume == host::IdentityOf(there).volume &&
                      host::IdentityOf(held).index == host::IdentityOf(there).index);
}

// A file's access list, as the self-relative security descriptor that
// GetFileSecurityW gives; empty, with `error` set, when it cannot be read.
std::vector<unsigned char> AccessListOf(const std::wstring& path, DWORD& error) {
    error = 0;
    std::vector<unsigned char> descriptor(256);
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD needed = 0;
        if (GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                             static_cast<DWORD>(descriptor.size()), &needed)) {
            descriptor.resize(GetSecurityDescriptorLength(descriptor.data()));
            return descriptor;
        }
        error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER) return {};
        descriptor.resize(needed);
    }
    return {};
}

// A lock of a temporary file's first byte, held for as long as the run has
// it open: the mark of a live run that the Linux program sees too, since Wine
// makes it a POSIX lock, which the Linux program's whole-file lock on its own
// temporary meets in turn. Wine keeps share modes among its own programs
// only, so the share mode alone would not keep a Linux run from clearing it.
bool LockFirstByte(HANDLE file) {
    OVERLAPPED first{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first) != 0;
}

// A file system that keeps no byte-range locks has no other run's either.
bool KeepsNoLocks(DWORD error) { return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION; }

bool IsTemporaryName(const std::string& candidate, const std::string& prefix) {
    if (candidate.size() <= prefix.size() || candidate.compare(0, prefix.size(), prefix) != 0) return false;
    bool dash = false;
    for (std::size_t i = prefix.size(); i < candidate.size(); ++i) {
        const char ch = candidate[i];
        if (ch == '-' && !dash && i > prefix.size()) {
            dash = true;
        } else if (ch < '0' || ch > '9') {
            return false;
        }
    }
    return dash && candidate.back() != '-';
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path, std::optional<LoadedFile> loaded)
    : path_(path), directory_(DirectoryOf(path)), name_(NameOf(path)), loaded_(std::move(loaded)) {
    try {
        Create();
    } catch (...) {
        Abandon();  // a stop, too, leaves nothing behind
        throw;
    }
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, MustBeAbsent absent)
    : path_(path), directory_(DirectoryOf(path)), name_(NameOf(path)), mustBeAbsent_(true), sameName_(absent.sameName) {
    try {
        if (AnyFileAtTheName()) FailWith(kAppearedMeanwhile, true, services::kPlaceOpenWrite);
        Create();
    } catch (...) {
        Abandon();
        throw;
    }
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

void AtomicFileWriter::Create() {
    if (loaded_ && loaded_->hostPath != path_) FailWith(kChangedMeanwhile, true, services::kPlaceOpenWrite);
    const DWORD attributes = GetFileAttributesW(Wide(path_).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        targetExisted_ = true;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) FailWith(EISDIR, true, services::kPlaceOpenWrite);
        // DOS's read-only attribute: the save leaves such a file alone.
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) FailWith(EACCES, true, services::kPlaceOpenWrite);
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        FailWith(LastErrno(), false, services::kPlaceOpenWrite);
    } else if (!DirectoryExists(directory_)) {
        FailWith(ENOTDIR, false, services::kPlaceOpenWrite);
    }
    if (loaded_) {
        const auto folder = host::IdentityOfPath(directory_);
        if (!folder || folder->volume != loaded_->directoryDevice || folder->index != loaded_->directoryInode)
            FailWith(kChangedMeanwhile, true, services::kPlaceOpenWrite);
    }

    // Under the lock, so that clearing the files of runs that are gone never
    // meets one that a live run has created but not yet opened.
    Lock(services::kPlaceOpenWrite);
    const std::string stem = TemporaryPrefixFor(name_) + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < kNameAttempts && temporary_ == nullptr; ++attempt) {
        const std::string candidate = Beside(directory_, stem + std::to_string(attempt));
        // Held open without letting it be deleted: the mark of a live run.
        HANDLE handle = CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            temporary_ = handle;
            temporaryPath_ = candidate;
            if (!LockFirstByte(handle) && !KeepsNoLocks(GetLastError()))
                FailWith(LastErrno(), targetExisted_, services::kPlaceOpenWrite);
        } else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            FailWith(LastErrno(), targetExisted_, services::kPlaceOpenWrite);
        }
    }
    if (temporary_ == nullptr) FailWith(EEXIST, targetExisted_, services::kPlaceOpenWrite);
    ClearAbandonedTemporaries();
    Unlock();
}

void AtomicFileWriter::Lock(std::uint16_t place) {
    const std::wstring lockPath = Wide(Beside(directory_, LockNameFor(name_)));
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        host::process::StopSignals::EndRunIfPending();
        if (lockFile_ == nullptr) {
            // Gone with the last run that has it open.
            HANDLE handle = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (handle == INVALID_HANDLE_VALUE) FailWith(LastErrno(), targetExisted_, place);
            lockFile_ = handle;
        }
        OVERLAPPED whole{};
        if (LockFileEx(lockFile_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
            locked_ = true;
            if (StillNamed(lockFile_, lockPath)) return;
            // Let go of and removed by the run that held it while this one
            // waited: the lock counts only on the file at the name.
            Unlock();
            CloseHandle(lockFile_);
            lockFile_ = nullptr;
            continue;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            FailWith(host::ErrnoForWindowsError(error), targetExisted_, place);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            FailWith(EAGAIN, targetExisted_, place,
                     services::SaveRefusal{services::SaveRefusal::Kind::kHeldByAnotherRun});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void AtomicFileWriter::Unlock() {
    if (!locked_) return;
    OVERLAPPED whole{};
    UnlockFileEx(lockFile_, 0, 1, 0, &whole);
    locked_ = false;
}

// A temporary file that can be opened for deletion and locked belongs to no
// live run: a Windows run holds its own open without sharing its deletion
// and locked, a Linux run holds a lock on its own, which Wine's LockFileEx
// meets (Wine would let it be deleted, since it sees no Linux run's opening).
void AtomicFileWriter::ClearAbandonedTemporaries() {
    const std::string prefix = TemporaryPrefixFor(name_);
    WIN32_FIND_DATAW found{};
    HANDLE listing = FindFirstFileW(Wide(Beside(directory_, prefix + "*")).c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = host::Utf8FromWide(found.cFileName);
        const DWORD kept = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((found.dwFileAttributes & kept) != 0 || !IsTemporaryName(name, prefix)) continue;
        const std::string path = Beside(directory_, name);
        if (path == temporaryPath_) continue;
        HANDLE left = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (left == INVALID_HANDLE_VALUE) continue;  // a live Windows run's, or not this user's to remove
        if (LockFirstByte(left) || KeepsNoLocks(GetLastError())) {
            // Removed as this handle closes, so only the file that was locked goes.
            FILE_DISPOSITION_INFO remove{};
            remove.DeleteFile = TRUE;
            SetFileInformationByHandle(left, FileDispositionInfo, &remove, sizeof remove);
        }
        CloseHandle(left);
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
}

// Under the lock: DOS names ignore case, so "duskveil.cfg" made meanwhile in
// a folder that tells case apart is the same file to the screen saver.
bool AtomicFileWriter::AnyFileAtTheName() const {
    if (AnythingAt(path_)) return true;
    if (sameName_ == nullptr) return false;
    WIN32_FIND_DATAW found{};
    HANDLE listing = FindFirstFileW(Wide(Beside(directory_, "*")).c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    do {
        any = sameName_(host::Utf8FromWide(found.cFileName), name_);
    } while (!any && FindNextFileW(listing, &found));
    FindClose(listing);
    return any;
}

bool AtomicFileWriter::StillTheLoadedFile() const {
    const LoadedFile& loaded = *loaded_;
    HANDLE file = CreateFileW(Wide(path_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    bool same = GetFileInformationByHandle(file, &info) != 0;
    if (same) {
        const host::FileIdentity now = host::IdentityOf(info);
        same = (now.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
               now.volume == loaded.device && now.index == loaded.inode && now.size == loaded.size &&
               now.modified.tv_sec == loaded.modified.tv_sec && now.modified.tv_nsec == loaded.modified.tv_nsec;
    }
    ContentDigest digest;
    char bytes[65536];
    while (same && digest.length() < loaded.read.length()) {
        const std::uint64_t wanted = std::min<std::uint64_t>(sizeof bytes, loaded.read.length() - digest.length());
        DWORD got = 0;
        if (!ReadFile(file, bytes, static_cast<DWORD>(wanted), &got, nullptr) || got == 0) break;
        digest.Add(bytes, got);
    }
    CloseHandle(file);
    WipeBytes(bytes, sizeof bytes);
    return same && digest == loaded.read;
}

void AtomicFileWriter::Commit() {
    std::size_t written = 0;
    while (written < buffer_.size()) {
        host::process::StopSignals::EndRunIfPending();
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(buffer_.size() - written, 1 << 20));
        DWORD n = 0;
        if (!WriteFile(temporary_, buffer_.data() + written, chunk, &n, nullptr)) {
            FailWith(LastErrno(), true, services::kPlaceWrite);
        }
        if (n == 0) FailWith(ENOSPC, true, services::kPlaceWrite);
        written += n;
    }
    if (!FlushFileBuffers(temporary_)) FailWith(LastErrno(), true, services::kPlaceWrite);

    // Up to here the old file stands: a stop now ends the run with nothing changed.
    host::process::StopSignals::EndRunIfPending();
    Lock(services::kPlaceClose);
    if (loaded_ && !StillTheLoadedFile()) FailWith(kChangedMeanwhile, true, services::kPlaceClose);
    // Closed under the lock, so that no run clears it before it is in place.
    CloseHandle(temporary_);
    temporary_ = nullptr;
    ReplaceOrCreate();
    temporaryPath_.clear();
    Unlock();
}

void AtomicFileWriter::ReplaceOrCreate() {
    const std::wstring target = Wide(path_);
    const std::wstring fresh = Wide(temporaryPath_);
    if (mustBeAbsent_) {
        if (AnyFileAtTheName()) FailWith(kAppearedMeanwhile, true, services::kPlaceClose);
        // Without MOVEFILE_REPLACE_EXISTING the move refuses a file that came a moment ago.
        if (MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return;
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            FailWith(kAppearedMeanwhile, true, services::kPlaceClose);
        FailWith(host::ErrnoForWindowsError(error), false, services::kPlaceClose);
    }
    if (!AnythingAt(path_)) {
        if (!MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            FailWith(LastErrno(), false, services::kPlaceClose);
        return;
    }
    // One rename, so that at every moment a whole file stands at the name:
    // ReplaceFileW moves the old file away before the new one comes (Wine
    // makes it two renames), and a run killed between them leaves none.
    // What ReplaceFileW would have kept goes over by hand first.
    KeepTheOldFilesAttributes(target, fresh);
    KeepTheOldFilesAccessList(target, fresh);
    if (!MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        FailWith(LastErrno(), true, services::kPlaceClose);
}

// The attributes DOS knew; the archive bit set, as DOS sets it on a file
// written, so that a backup program sees the change.
void AtomicFileWriter::KeepTheOldFilesAttributes(const std::wstring& target, const std::wstring& fresh) {
    const DWORD old = GetFileAttributesW(target.c_str());
    if (old == INVALID_FILE_ATTRIBUTES) return;
    const DWORD kept = old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (kept != 0 && !SetFileAttributesW(fresh.c_str(), kept | FILE_ATTRIBUTE_ARCHIVE)) {
        Warn(services::FileWarning::Kind::kAttributesNotKept, LastErrno());
    }
}

// The old file's access list (DACL), where it differs from the one the
// temporary inherited from the folder. One that the new file cannot take
// refuses the save: the new file would be open to more than the old one.
void AtomicFileWriter::KeepTheOldFilesAccessList(const std::wstring& target, const std::wstring& fresh) {
    DWORD error = 0;
    std::vector<unsigned char> old = AccessListOf(target, error);
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return;  // a volume without them
    if (error != 0) {
        Warn(services::FileWarning::Kind::kAttributesNotKept, host::ErrnoForWindowsError(error));
        return;
    }
    if (AccessListOf(fresh, error) == old && error == 0) return;
    if (!SetFileSecurityW(fresh.c_str(), DACL_SECURITY_INFORMATION, old.data()))
        FailWith(LastErrno(), true, services::kPlaceClose);
}

void AtomicFileWriter::Warn(services::FileWarning::Kind kind, int error) { warnings_.push_back({kind, path_, error}); }

void AtomicFileWriter::Abandon() {
    Wipe(buffer_);  // the scrambled password
    if (temporary_ != nullptr) CloseHandle(temporary_);
    temporary_ = nullptr;
    if (!temporaryPath_.empty()) DeleteFileW(Wide(temporaryPath_).c_str());
    temporaryPath_.clear();
    Unlock();
    if (lockFile_ != nullptr) CloseHandle(lockFile_);
    lockFile_ = nullptr;
}

void AtomicFileWriter::FailWith(int error, bool fileExists, std::uint16_t place,
                                std::optional<services::SaveRefusal> refusal) {
    Abandon();
    // Our own refusals carry an errno only for the DOS message: they say what happened.
    if (!refusal && error == kChangedMeanwhile) {
        refusal = services::SaveRefusal{services::SaveRefusal::Kind::kChangedMeanwhile};
    } else if (!refusal && error == kAppearedMeanwhile) {
        refusal = services::SaveRefusal{services::SaveRefusal::Kind::kAppearedMeanwhile};
    }
    throw SaveFailure{error, fileExists, place, path_, std::move(refusal)};
}

}  // namespace noctivor::platform::save
