// A small tmpfs mounted for one test, to meet a full disk, a full directory or
// a write-protected disk for real. Mounting needs root (or CAP_SYS_ADMIN);
// where it is refused, `problem` says why and the test skips.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace noctivor::testing {

class SmallTmpfs {
public:
    // `options` as for mount -o, e.g. "size=16k" or "nr_inodes=8".
    SmallTmpfs(const std::filesystem::path& where, const std::string& options) : where_(where) {
        std::filesystem::create_directories(where_);
        if (mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            problem = std::string("mount -t tmpfs -o ") + options + " refused: " + std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~SmallTmpfs() {
        if (mounted_) umount2(where_.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    // Makes the disk write-protected; false (and `problem` set) when refused.
    bool MakeReadOnly() {
        if (mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) return true;
        problem = std::string("remounting read-only refused: ") + std::strerror(errno);
        return false;
    }

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return where_; }
    std::string problem;

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

}  // namespace noctivor::testing
