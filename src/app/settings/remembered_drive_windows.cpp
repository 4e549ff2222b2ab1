// The remembered folder's file on Windows, read and written through Win32
// with UTF-16 names: the program's paths are UTF-8, which the C library's
// narrow calls would take as the ANSI code page.
#include <windows.h>

#include <cerrno>

#include "app/settings/remembered_drive.h"
#include "platform/host/files/host_paths.h"

namespace noctivor::app::settings {
namespace {

constexpr DWORD kMostBytesRead = 4096;

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// errno for the last Win32 error, as the Linux side leaves it.
void SetErrnoFromLastError() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            errno = EACCES;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        case ERROR_WRITE_PROTECT:
            errno = EROFS;
            break;
        default:
            errno = EIO;
    }
}

// Makes `folder` and those above it that are missing; a file in the way is
// ENOTDIR, as on Linux.
bool MakeFolders(const std::string& folder) {
    const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
        errno = ENOTDIR;
        return false;
    }
    const std::string parent = platform::host::files::DirectoryOf(folder);
    if (parent != folder && !parent.empty() && !MakeFolders(parent)) return false;
    if (CreateDirectoryW(Wide(folder).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
    SetErrnoFromLastError();
    return false;
}

}  // namespace

std::optional<std::string> ReadRememberedDrive(const std::string& file) {
    // The link itself, never what it points at; a folder does not open at all.
    const HANDLE handle =
        CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    std::string text;
    if (GetFileInformationByHandle(handle, &information) &&
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        GetFileType(handle) == FILE_TYPE_DISK) {
        char buffer[kMostBytesRead];
        DWORD length = 0;
        if (ReadFile(handle, buffer, sizeof buffer, &length, nullptr) && length > 0) text.assign(buffer, length);
    }
    CloseHandle(handle);
    return RememberedDriveOf(text);
}

bool RememberDrive(const std::string& file, const std::string& folder) {
    if (!MakeFolders(platform::host::files::DirectoryOf(file))) return false;
    const std::wstring target = Wide(file);
    const std::wstring temporary = Wide(file + ".new");
    DeleteFileW(temporary.c_str());  // one left by a run that was cut short
    const HANDLE handle =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return false;
    }
    const std::string text = RememberedDriveText(folder);
    DWORD written = 0;
    const bool whole =
        WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    if (!whole) SetErrnoFromLastError();
    const int writeError = errno;
    if (!CloseHandle(handle) || !whole ||
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (whole) SetErrnoFromLastError();
        const int error = whole ? errno : writeError;
        DeleteFileW(temporary.c_str());
        errno = error;
        return false;
    }
    return true;
}

}  // namespace noctivor::app::settings
