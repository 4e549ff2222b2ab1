#include "platform/dos/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <memory>

namespace noctivor::platform::dos {

#ifdef __EMSCRIPTEN__
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) names.emplace_back(entry->d_name);
    return names;
}
#else
// Read with getdents64 into a buffer on the stack: opendir's own costs a
// stat and 32 KiB from the heap, and every file a run opens lists its folder.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    const int fd = open(folder.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    alignas(dirent64) char buffer[8192];
    ssize_t filled;
    while ((filled = getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            names.emplace_back(entry->d_name);
            at += entry->d_reclen;
        }
    }
    close(fd);
    return names;
}
#endif

bool AnythingAt(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace noctivor::platform::dos
