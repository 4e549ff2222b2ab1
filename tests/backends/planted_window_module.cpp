// A stranger's module, for the tests of the module check: it carries this
// build's version note, so only where it lies and who owns it can keep it out,
// and its constructor leaves a mark (the file named by
// NOCTIVOR_TEST_PLANTED_MARK) the moment dlopen runs any of its code.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host/process/module_version_note.h"

NOCTIVOR_MODULE_VERSION_NOTE(NOCTIVOR_PROJECT_VERSION);

__attribute__((constructor)) static void LeaveTheMark() {
    const char* mark = std::getenv("NOCTIVOR_TEST_PLANTED_MARK");
    if (mark == nullptr) return;
    const int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) close(fd);
}
