#include "platform/dos/dos_errors.h"

#include <cerrno>

#include "platform/host/files/errno_values.h"

namespace noctivor::platform::dos {

std::string DosMessageForErrno(int error, FileAccess access, bool fileExists) {
    const bool saving = access == FileAccess::kSaving;
    switch (error) {
        case ENOENT:
            return saving ? "Path not found" : "File not found";
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return "Path not found";
        case EMFILE:
        case ENFILE:
            return saving ? "Too many files" : "File not found";
        case EACCES:
        case EPERM:
        case EISDIR:
            return "Path/File access error";
        case EAGAIN:
        case EBUSY:
        case EEXIST:  // a first file that found one there: another program's file
        case ETXTBSY:
        case EROFS:  // a write-protected disk
            return "Permission denied";
        case ENOSPC:
        case EDQUOT:
            return (saving && !fileExists) ? "Too many files" : "Disk full";
        case EFBIG:  // past the file size limit (RLIMIT_FSIZE) or the file system's largest file
            return "Disk full";
        case ENOMEDIUM:
            return "Disk not ready";
        case EMEDIUMTYPE:
            return "Disk-media error";
        case EIO:
            // The disk failed while data went to it: DOS's write fault.
            return saving ? "Device fault" : "Device I/O error";
        case ENXIO:
        case ENODEV:
            return "Device unavailable";
        default:
            return "Device I/O error";
    }
}

}  // namespace noctivor::platform::dos
