// What both fuzz targets share: a drive C: directory of their own (in memory
// where /dev/shm exists), the shipped PermutationText, and the file's bytes.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>

#include "shared/default_permutation_text.h"
#include "shared/permutation_text.h"

namespace noctivor::fuzz {

inline const std::string& DriveC() {
    static const std::string drive = [] {
        std::string pattern =
            (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/noctivor-fuzz-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a drive directory");
        return pattern;
    }();
    return drive;
}

inline std::string PasswordPath() { return DriveC() + "/DUSKVEIL.CFG"; }

inline const PermutationText& Permutation() {
    static const PermutationText text = [] {
        std::string problem;
        auto parsed = PermutationText::Parse(kDefaultPermutationText, problem);
        if (!parsed) throw std::logic_error(problem);
        return *parsed;
    }();
    return text;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fd);
}

inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return bytes;
}

inline std::set<std::string> Entries() {
    std::set<std::string> names;
    if (DIR* dir = opendir(DriveC().c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

}  // namespace noctivor::fuzz
