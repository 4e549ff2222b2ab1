#include "platform/dos/folder_entries.h"

#include <windows.h>

#include "platform/host/windows/windows_text.h"

namespace noctivor::platform::dos {

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::wstring pattern = host::WideFromUtf8(folder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    HANDLE listing = FindFirstFileW(pattern.c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(host::Utf8FromWide(found.cFileName));
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    return names;
}

bool AnythingAt(const std::string& path) {
    return GetFileAttributesW(host::WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace noctivor::platform::dos
