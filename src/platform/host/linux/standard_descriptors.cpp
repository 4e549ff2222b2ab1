#include "platform/host/files/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace noctivor::platform::host::files {

bool OpenMissingStandardDescriptors() {
    bool complete = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken, which is this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) {
            complete = false;
        } else if (opened != fd) {
            if (dup2(opened, fd) < 0) complete = false;
            close(opened);
        }
    }
    return complete;
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace noctivor::platform::host::files
