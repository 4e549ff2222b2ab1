#include "platform/dos/opened_for_loading.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/host/files/host_paths.h"
#include "platform/host/windows/file_identity.h"
#include "platform/host/windows/windows_errors.h"
#include "platform/host/windows/windows_text.h"

namespace noctivor::platform::dos {

OpenedForLoading OpenForLoading(const std::string& path, save::LoadedFile& file) {
    // Others may go on reading and writing it, and a save (ours too) may
    // replace it meanwhile: the change check finds that out.
    HANDLE handle = CreateFileW(host::WideFromUtf8(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {-1, host::ErrnoForWindowsError(GetLastError()), false};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) || GetFileType(handle) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        CloseHandle(handle);
        return {-1, folder ? EISDIR : 0, true};
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return {-1, EMFILE, false};
    }
    file.hostPath = path;
    file.finalPath = path;
    const host::FileIdentity identity = host::IdentityOf(info);
    file.device = identity.volume;
    file.inode = identity.index;
    file.size = identity.size;
    file.modified = identity.modified;
    if (const auto folder = host::IdentityOfPath(host::files::DirectoryOf(path))) {
        file.directoryDevice = folder->volume;
        file.directoryInode = folder->index;
    }
    return {fd, 0, false};
}

bool DirectoryExists(const std::string& folder) {
    const DWORD attributes = GetFileAttributesW(host::WideFromUtf8(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace noctivor::platform::dos
