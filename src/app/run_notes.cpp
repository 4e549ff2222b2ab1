#include "app/run_notes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dos/drive_map.h"
#include "platform/host/files/errno_values.h"
#include "platform/host/files/host_paths.h"
#ifndef _WIN32
#include "platform/host/process/user_name.h"
#endif
#include "platform/services/failure_places.h"
#include "shared/quoted_text.h"

namespace noctivor::app {
namespace {

constexpr const char* kNameTheDrive = "use -C DIR to name the folder that is drive C:";

// Only the owner (or root) may change another user's file or folder.
std::string OnlyTheOwner(const std::string& what, const std::string& owner) {
    return what + " belongs to " + owner + ", and only " + (owner == "root" ? owner : owner + " or root") +
           " can change it";
}

// Whose a file is, as FileFacts says it: "" for the user's own or for root.
std::string OwnerUnlessMine(const struct stat& info) {
#ifdef _WIN32
    // Windows gives a file no owner's number; its access list decides instead.
    (void)info;
    return {};
#else
    const uid_t me = geteuid();
    return me == 0 || info.st_uid == me ? std::string() : platform::host::process::UserName(info.st_uid);
#endif
}

bool IsSaving(std::uint16_t place) {
    return place == platform::services::kPlaceOpenWrite || place == platform::services::kPlaceWrite ||
           place == platform::services::kPlaceClose;
}

// What to do about a failing file operation, or "" when nothing useful can be said.
std::string HintFor(const platform::services::FailureDetail& detail, bool saving,
                    const std::function<FileFacts(const std::string&)>& lookAt) {
    switch (detail.error) {
        case ENOENT: {
            if (saving) return kNameTheDrive;
            const FileFacts facts = lookAt(detail.hostPath);
            if (!facts.folderExists) return kNameTheDrive;
            return "noctivor looked in " + Quoted(platform::host::files::DirectoryOf(detail.hostPath)) +
                   ": use -C DIR if drive C: is another folder, or --create to make a first password file if the "
                   "screen saver has none yet";
        }
        case ENOTDIR:
            return kNameTheDrive;
        case EISDIR:
            return "a folder stands where the file should be";
        case EROFS:
            return "the disk is mounted read-only";
        case ENOSPC:
        case EDQUOT:
            return "the disk has no room for the new file";
        case EMFILE:
            return "this run may open no more files (ulimit -n raises the limit), and nothing was changed";
        case ENFILE:
            return "the system may open no more files just now, and nothing was changed";
        case EACCES:
        case EPERM: {
            const FileFacts facts = lookAt(detail.hostPath);
            const std::string folder = platform::host::files::DirectoryOf(detail.hostPath);
            if (!saving) {
                if (facts.exists && !facts.fileOwner.empty())
                    return "you may not read it; " + OnlyTheOwner("it", facts.fileOwner);
                return "you may not read it; check its permissions and its folder's";
            }
            if (facts.exists && !facts.writable) {
                if (!facts.fileOwner.empty()) return OnlyTheOwner("the file", facts.fileOwner);
                return "the file is read-only (chmod u+w makes it writable)";
            }
            if (!facts.folderWritable) {
                std::string hint =
                    "the save needs to write a file beside it, and " + Quoted(folder) + " cannot be written";
                if (!facts.folderOwner.empty()) hint += "; " + OnlyTheOwner("it", facts.folderOwner);
                return hint;
            }
            return {};
        }
        default:
            return {};
    }
}

// A user by name, as the notes give users.
std::string UserCalled(std::uint32_t uid) {
#ifdef _WIN32
    // Windows saves take no lock files that a user's number could own.
    return "uid " + std::to_string(uid);
#else
    return platform::host::process::UserName(static_cast<uid_t>(uid));
#endif
}

// What happened to a refused save, and what to do about it.
std::string RefusalNote(const platform::services::SaveRefusal& refusal) {
    using Kind = platform::services::SaveRefusal::Kind;
    const std::string pid = refusal.holder ? std::to_string(refusal.holder->pid) : std::string("unknown");
    switch (refusal.kind) {
        case Kind::kChangedMeanwhile:
            return std::string(refusal.inDiskImage ? "its DUSKVEIL.CFG was changed" : "changed") +
                   " by someone else since this run read it; nothing was saved, run noctivor again";
        case Kind::kAppearedMeanwhile:
            // That one is changed without --create.
            return std::string(refusal.inDiskImage ? "a password file was made in the image meanwhile"
                                                   : "came into being while this run made a first one") +
                   "; nothing was saved; run noctivor without --create to change it";
        case Kind::kHeldByAnotherRun:
            if (refusal.inDiskImage)
                return "another noctivor run kept saving on this image; nothing was saved, run noctivor again";
            return "another run is saving it; nothing was saved, try again";
        case Kind::kHeldByAnotherUser:
            return "a program of " + (refusal.holder ? "user " + UserCalled(refusal.holder->uid) : "another user") +
                   " (process " + pid + ") holds it locked; nothing was saved, try again once it is done";
        case Kind::kStrangersLockFile: {
            std::string note = "the lock file " + QuotedAlways(refusal.lockFile) + " beside it " +
                               (refusal.lockFileOwner ? "belongs to user " + UserCalled(*refusal.lockFileOwner)
                                                      : std::string("is not a plain file"));
            // Never "remove it" while a program holds it: that would let two saves in at once.
            if (refusal.holder)
                return note + ", whose program (process " + pid +
                       ") holds it; nothing was saved, try again once it is done";
            return note + "; nothing was saved, remove it if no save is under way";
        }
        case Kind::kImageInUse:
            // Windows tells that another program writes the image, not which.
            if (!refusal.holder && refusal.writing)
                return "in use: another program has it open for writing, and would write its own copy of the disk "
                       "over a change; close it first (nothing was changed)";
            if (!refusal.holder)
                return "in use: another program holds a lock on it; close it first (nothing was changed)";
            return "in use: process " + pid + " (" + QuotedAlways(refusal.holder->command) + ") has it open for " +
                   (refusal.writing ? "writing" : "use under a lock") +
                   ", and would write its own copy of the disk over a change; close it first (nothing was changed)";
    }
    return "nothing was saved";
}

// What can be done about a disk image found so, after the facts.
std::string ImageAdvice(platform::services::FailureDetail::ImageFinding finding) {
    using Finding = platform::services::FailureDetail::ImageFinding;
    switch (finding) {
        case Finding::kNone:
            return {};
        case Finding::kDamaged:
            return "; nothing was changed (fsck.fat can check it)";
        case Finding::kWithoutThePasswordFile:
            return "; --create makes a first password file";
    }
    return {};
}

std::string FailureNote(const platform::services::FatalError& failure, const std::string& passwordPath,
                        const std::function<FileFacts(const std::string&)>& lookAt) {
    if (failure.place == platform::services::kPlaceScreen) {
        const std::string reason =
            failure.detail && !failure.detail->reason.empty() ? failure.detail->reason : "the display failed";
        return "no display could be used: " + reason + "; --display=headless reads keys from standard input";
    }
    if (failure.place == platform::services::kPlaceMemory) {
        return "the run could not have the memory it needed (" + std::string(std::strerror(ENOMEM)) + ")";
    }
    if (failure.detail && !failure.detail->hostPath.empty()) {
        const platform::services::FailureDetail& detail = *failure.detail;
        std::string note = Quoted(detail.hostPath) + ": ";
        if (detail.refusal) return note + RefusalNote(*detail.refusal);
        if (!detail.reason.empty()) return note + detail.reason + ImageAdvice(detail.imageFinding);
        note += detail.error != 0 ? std::strerror(detail.error) : "not a regular file";
        const std::string hint = HintFor(detail, IsSaving(failure.place), lookAt);
        if (!hint.empty()) note += "; " + hint;
        return note;
    }
    // The system was content; the bytes were not.
    if (failure.place == platform::services::kPlaceRead) {
        return Quoted(passwordPath) + ": damaged (" + failure.message +
               "); it must hold the key number on one line and the scrambled password on the next";
    }
    if (failure.place == platform::services::kPlaceUnscramble) {
        return Quoted(passwordPath) + ": does not fit this PermutationText (" + failure.message +
               "); it was written with another PermutationText than the one given, or it is damaged: give the "
               "screen saver's in NOCTIVOR_PERMUTATION_TEXT";
    }
    return Quoted(passwordPath) + ": " + failure.message;
}

}  // namespace

FileFacts LookAtFile(const std::string& path) {
    FileFacts facts;
    struct stat info {};
    facts.exists = stat(path.c_str(), &info) == 0;
    facts.writable = facts.exists && (info.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
    if (facts.exists) facts.fileOwner = OwnerUnlessMine(info);
    const std::string folder = platform::host::files::DirectoryOf(path);
    facts.folderWritable = access(folder.c_str(), W_OK) == 0;
    struct stat folderInfo {};
    facts.folderExists = stat(folder.c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode);
    if (facts.folderExists) facts.folderOwner = OwnerUnlessMine(folderInfo);
    return facts;
}

std::optional<std::string> NoteAfterRun(const RunReport& report,
                                        const std::function<FileFacts(const std::string&)>& lookAt) {
    std::string note;
    if (report.failure) {
        note = FailureNote(*report.failure, report.passwordPath, lookAt);
    } else if (report.headless) {
        return std::nullopt;
    } else if (report.status == platform::services::ExitStatus::kSaved) {
        note = "new password saved in " + Quoted(report.passwordPath);
    } else if (report.status == platform::services::ExitStatus::kTooManyWrongKeys) {
        note = "five wrong keys; nothing was changed";
    } else {
        return std::nullopt;
    }
    return "noctivor: " + note;
}

std::vector<std::string> WarningNotesAfterRun(const RunReport& report) {
    using Kind = platform::services::FileWarning::Kind;
    std::vector<std::string> notes;
    for (const platform::services::FileWarning& warning : report.warnings) {
        std::string what;
        switch (warning.kind) {
            case Kind::kNotDurable:
                what = "the new password was saved, but the disk reported an error while making it durable";
                break;
            case Kind::kModeNotKept:
                what = "saved, but its mode could not be kept: the file system keeps no permissions";
                break;
            case Kind::kOwnerNotKept:
                what = "saved, but its owner could not be kept";
                break;
            case Kind::kAttributesNotKept:
                what = "saved, but its extended attributes (the ACL among them) could not all be kept";
                break;
            case Kind::kOtherSpelling:
                what =
                    "came into being beside the first file this run saved, the same name to DOS and the screen "
                    "saver; remove the one that is not wanted";
                break;
        }
        notes.push_back("noctivor: " + Quoted(warning.hostPath) + ": " + what + " (" + std::strerror(warning.error) +
                        ")");
    }
    for (const BackendNotice& notice : report.notices) {
        switch (notice.kind) {
            case BackendNotice::Kind::kScreenshotsStopped:
                // Pictures are a by-product: the run went on without them.
                notes.push_back("noctivor: screenshots stopped: " + notice.detail);
                break;
        }
    }
    return notes;
}

}  // namespace noctivor::app
