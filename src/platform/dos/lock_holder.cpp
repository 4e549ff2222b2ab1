#include "platform/dos/lock_holder.h"

#include <pwd.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "shared/quoted_text.h"

namespace noctivor::platform::dos {

std::optional<pid_t> FlockHolderIn(const std::string& locksTable, const struct stat& file) {
    // "1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234 0 EOF"; waiters are marked "->".
    std::istringstream lines(locksTable);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string number, kind, advice, mode, pid, where;
        if (!(fields >> number >> kind)) continue;
        if (kind == "->" || kind != "FLOCK") continue;
        if (!(fields >> advice >> mode >> pid >> where)) continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (major != major(file.st_dev) || minor != minor(file.st_dev) || inode != file.st_ino) continue;
        const long holder = std::strtol(pid.c_str(), nullptr, 10);
        if (holder > 0 && holder != getpid()) return static_cast<pid_t>(holder);
    }
    return std::nullopt;
}

std::optional<LockHolder> FlockHolderOf(const struct stat& file) {
    std::ifstream locks("/proc/locks");
    if (!locks) return std::nullopt;
    std::stringstream table;
    table << locks.rdbuf();
    const std::optional<pid_t> pid = FlockHolderIn(table.str(), file);
    if (!pid) return std::nullopt;
    // The status file can be read even of a process that made itself undumpable.
    std::ifstream status("/proc/" + std::to_string(*pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        unsigned long real = 0, effective = 0;
        if (std::sscanf(line.c_str(), "Uid: %lu %lu", &real, &effective) == 2) {
            return LockHolder{*pid, static_cast<uid_t>(effective)};
        }
    }
    return std::nullopt;
}

std::string UserName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return QuotedIfUnsafe(found->pw_name);
    return "uid " + std::to_string(uid);
}

}  // namespace noctivor::platform::dos
