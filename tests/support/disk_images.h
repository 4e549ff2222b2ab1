// Real disk images for the tests of drive C: as an image: made with
// dosfstools and sfdisk, filled and read back with mtools, checked with
// fsck.fat, as a user's emulator would have them.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace noctivor::testing {

// A command's standard output and error, and its exit status (-1 if it could not be run).
struct CommandResult {
    int status = -1;
    std::string output;
};

inline CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(("MTOOLS_SKIP_CHECK=1 " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// What the tests need, or the reason they skip.
inline std::string MissingDiskTools() {
    for (const char* tool : {"mkfs.fat", "fsck.fat", "sfdisk", "mcopy", "mtype", "mdir"}) {
        if (RunCommand(std::string("command -v ") + tool).status != 0)
            return std::string(tool) + " is missing (scripts/setup.sh test installs dosfstools, fdisk and mtools)";
    }
    return {};
}

// The kinds of drive C: a user has: floppies, superfloppies and partitioned hard disks.
struct DiskKind {
    const char* name;
    const char* type;         // "FAT12", "FAT16", "FAT32"
    std::uint64_t offset;     // of the volume, in bytes
    std::uint64_t volumeKiB;  // its size
    const char* make;         // the shell commands, with IMG for the image
};

// A parameterised test's name: the kind's, not its bytes.
inline void PrintTo(const DiskKind& kind, std::ostream* out) { *out << kind.name; }

inline const std::vector<DiskKind>& DiskKinds() {
    static const std::vector<DiskKind> kinds = {
        {"floppy", "FAT12", 0, 1440, "mkfs.fat -C IMG 1440"},
        {"superfloppy16", "FAT16", 0, 16384, "mkfs.fat -C -F 16 IMG 16384"},
        {"superfloppy32", "FAT32", 0, 48128, "mkfs.fat -C -F 32 IMG 48128"},
        {"partitioned16", "FAT16", 63 * 512, 32728,
         "truncate -s 33546240 IMG && echo 'start=63, type=6' | sfdisk -q IMG && mkfs.fat -F 16 --offset=63 IMG 32728"},
        {"partitioned32", "FAT32", 2048 * 512, 48128,
         "truncate -s 50331648 IMG && echo 'start=2048, size=96256, type=c' | sfdisk -q IMG && "
         "mkfs.fat -F 32 --offset=2048 IMG 48128"},
    };
    return kinds;
}

inline std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Makes the image; the output of the tools on failure, else "".
inline std::string MakeDisk(const DiskKind& kind, const std::string& image, const std::string& extra = {}) {
    std::string make = kind.make;
    if (!extra.empty()) make = Replaced(make, "mkfs.fat ", "mkfs.fat " + extra + " ");
    const CommandResult made = RunCommand(Replaced(make, "IMG", "'" + image + "'") + " >/dev/null");
    return made.status == 0 ? std::string() : made.output;
}

// mtools' name for the volume: IMAGE@@OFFSET.
inline std::string Mtools(const DiskKind& kind, const std::string& image) {
    return "-i '" + image + "@@" + std::to_string(kind.offset) + "'";
}

// Copies a host file in as `name` (mcopy keeps the case as NT case bits or a long name).
inline bool CopyIn(const DiskKind& kind, const std::string& image, const std::string& hostFile,
                   const std::string& name) {
    return RunCommand("mcopy " + Mtools(kind, image) + " '" + hostFile + "' '::" + name + "'").status == 0;
}

// A file's bytes as mtools reads them, or nothing when mtype fails.
inline CommandResult ReadOut(const DiskKind& kind, const std::string& image, const std::string& name) {
    return RunCommand("mtype " + Mtools(kind, image) + " '::" + name + "'");
}

// fsck.fat -n on the volume (a partition copied out first, since fsck.fat
// has no offset): status 0 when it found nothing at all.
inline CommandResult CheckVolume(const DiskKind& kind, const std::string& image) {
    const std::string copy = image + ".volume";
    const CommandResult result =
        RunCommand("dd if='" + image + "' of='" + copy + "' bs=512 skip=" + std::to_string(kind.offset / 512) +
                   " count=" + std::to_string(kind.volumeKiB * 2) + " status=none && fsck.fat -n '" + copy + "'");
    std::remove(copy.c_str());
    return result;
}

}  // namespace noctivor::testing
