// Real disk images for the tests of drive C: as an image: made with
// dosfstools and sfdisk, filled and read back with mtools, checked with
// fsck.fat, as a user's emulator would have them.
//
// Built for Windows, the tests run under Wine, which starts a Linux program
// (the shell) when asked to but gives no exit status for it: the shell
// writes the command's output and status into files, waited for here, and
// the Windows paths of the images are given to it as the Linux paths Wine
// maps them to.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#else
#include <sys/wait.h>
#endif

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

#ifdef _WIN32
// The Linux path of a Windows one, as Wine maps it.
inline std::string ShellPath(const std::string& path) {
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return path;
    char* name = unixName(std::filesystem::path(path).wstring().c_str());
    if (name == nullptr) return path;
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// One argument of a Windows command line, which Wine splits as Windows does.
inline std::wstring CommandLineArgument(const std::string& text) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

inline CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("noctivor-command-" + std::to_string(std::random_device{}()));
    if (!std::filesystem::create_directory(folder)) return result;
    const std::string out = ShellPath((folder / "out").string());
    const std::string status = ShellPath((folder / "status").string());
    // The status comes whole or not at all.
    const std::string script = "export MTOOLS_SKIP_CHECK=1; (" + command + ") >'" + out + "' 2>&1; echo $? >'" +
                               status + ".part' && mv '" + status + ".part' '" + status + "'";
    std::wstring line = L"/bin/sh -c " + CommandLineArgument(script);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(folder / "status") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::ifstream statusFile(folder / "status");
    if (statusFile >> result.status) {
        std::ifstream outFile(folder / "out", std::ios::binary);
        result.output.assign(std::istreambuf_iterator<char>(outFile), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
#else
inline std::string ShellPath(const std::string& path) { return path; }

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
#endif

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
    const CommandResult made = RunCommand(Replaced(make, "IMG", "'" + ShellPath(image) + "'") + " >/dev/null");
    return made.status == 0 ? std::string() : made.output;
}

// mtools' name for the volume: IMAGE@@OFFSET.
inline std::string Mtools(const DiskKind& kind, const std::string& image) {
    return "-i '" + ShellPath(image) + "@@" + std::to_string(kind.offset) + "'";
}

// Copies a host file in as `name` (mcopy keeps the case as NT case bits or a long name).
inline bool CopyIn(const DiskKind& kind, const std::string& image, const std::string& hostFile,
                   const std::string& name) {
    return RunCommand("mcopy " + Mtools(kind, image) + " '" + ShellPath(hostFile) + "' '::" + name + "'").status == 0;
}

// A file's bytes as mtools reads them, or nothing when mtype fails.
inline CommandResult ReadOut(const DiskKind& kind, const std::string& image, const std::string& name) {
    return RunCommand("mtype " + Mtools(kind, image) + " '::" + name + "'");
}

// fsck.fat -n on the volume (a partition copied out first, since fsck.fat
// has no offset): status 0 when it found nothing at all.
inline CommandResult CheckVolume(const DiskKind& kind, const std::string& image) {
    const std::string copy = "'" + ShellPath(image) + ".volume'";
    return RunCommand("dd if='" + ShellPath(image) + "' of=" + copy + " bs=512 skip=" +
                      std::to_string(kind.offset / 512) + " count=" + std::to_string(kind.volumeKiB * 2) +
                      " status=none && fsck.fat -n " + copy + "; checked=$?; rm -f " + copy + "; exit $checked");
}

}  // namespace noctivor::testing
