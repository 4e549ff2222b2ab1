#include "platform/host/process/private_memory.h"

#include <aclapi.h>
#include <windows.h>

namespace noctivor::platform::host::process {

// No crash dump is written for the run, and other processes, even the same
// user's, may no longer open it to read or write its memory: its access list
// keeps only what waiting for it, asking its status and ending it need.
bool KeepMemoryPrivate() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    bool kept = false;
    if (size > 0) {
        auto* user = static_cast<TOKEN_USER*>(HeapAlloc(GetProcessHeap(), 0, size));
        if (user != nullptr && GetTokenInformation(token, TokenUser, user, size, &size)) {
            EXPLICIT_ACCESSW access{};
            access.grfAccessPermissions = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;
            access.grfAccessMode = SET_ACCESS;
            access.grfInheritance = NO_INHERITANCE;
            access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
            access.Trustee.TrusteeType = TRUSTEE_IS_USER;
            access.Trustee.ptstrName = static_cast<LPWSTR>(user->User.Sid);
            PACL list = nullptr;
            if (SetEntriesInAclW(1, &access, nullptr, &list) == ERROR_SUCCESS) {
                kept = SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                                       DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, list, nullptr) == ERROR_SUCCESS;
                LocalFree(list);
            }
        }
        if (user != nullptr) HeapFree(GetProcessHeap(), 0, user);
    }
    CloseHandle(token);
    return kept;
}

}  // namespace noctivor::platform::host::process
