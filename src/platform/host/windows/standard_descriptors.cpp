#include "platform/host/files/standard_descriptors.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace noctivor::platform::host::files {

// Also puts the three in binary mode: keys are bytes, and the fatal report's
// line ends are the program's own, as on every host.
bool OpenMissingStandardDescriptors() {
    bool complete = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) == -1 || _get_osfhandle(fd) == -2) {
            const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (opened < 0) {
                complete = false;
                continue;
            }
            if (opened != fd) {
                if (_dup2(opened, fd) != 0) complete = false;
                _close(opened);
            }
        }
        _setmode(fd, _O_BINARY);
    }
    return complete;
}

bool IsTerminal(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace noctivor::platform::host::files
