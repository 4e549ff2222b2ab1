#include "backends/window_module_check.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/files/unique_descriptor.h"
#include "platform/host/process/user_name.h"
#include "shared/quoted_text.h"

#ifndef NOCTIVOR_VERSION
#error "NOCTIVOR_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace noctivor::backends {

const char* const kProgramVersion = NOCTIVOR_VERSION;

namespace {

using Header = ElfW(Ehdr);
using SegmentHeader = ElfW(Phdr);
using SectionHeader = ElfW(Shdr);

bool ReadAt(int fd, void* into, std::size_t length, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// True when `count` entries of `size` bytes from `offset` end within `fileSize`.
bool Within(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t fileSize) {
    if (offset > fileSize) return false;
    return size == 0 || count <= (fileSize - offset) / size;
}

// The header of the running program, whose class, byte order and machine a
// module must share.
bool ProgramHeader(Header& header) {
    const platform::host::files::UniqueDescriptor self(open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    return self.valid() && ReadAt(self.get(), &header, sizeof header, 0);
}

}  // namespace

std::string WhyNotAWholeModule(const std::string& path) {
    const platform::host::files::UniqueDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) return std::strerror(errno);
    struct stat info {};
    if (fstat(file.get(), &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    const auto size = static_cast<std::uint64_t>(info.st_size);

    Header header{};
    if (size < sizeof header || !ReadAt(file.get(), &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return "it is not an ELF object";
    }
    Header program{};
    if (!ProgramHeader(program)) return "the program's own header cannot be read to compare";
    if (header.e_ident[EI_CLASS] != program.e_ident[EI_CLASS] || header.e_ident[EI_DATA] != program.e_ident[EI_DATA] ||
        header.e_machine != program.e_machine) {
        return "it is an ELF object for another kind of machine";
    }
    if (header.e_type != ET_DYN) return "it is an ELF object but not a shared one";
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(SegmentHeader)) return "its program headers are missing";
    if (!Within(header.e_phoff, header.e_phnum, sizeof(SegmentHeader), size)) {
        return "it is cut short: its program headers lie past its end";
    }
    std::vector<SegmentHeader> segments(header.e_phnum);
    if (!ReadAt(file.get(), segments.data(), segments.size() * sizeof(SegmentHeader), header.e_phoff)) {
        return "its program headers cannot be read";
    }
    for (const SegmentHeader& segment : segments) {
        if (!Within(segment.p_offset, 1, segment.p_filesz, size)) {
            return "it is cut short: " + std::to_string(size) + " bytes, but a segment ends at byte " +
                   std::to_string(segment.p_offset + segment.p_filesz);
        }
    }
    if (header.e_shoff != 0) {
        // With more sections than the header can count, the first entry holds the number.
        const std::uint64_t sections = header.e_shnum != 0 ? header.e_shnum : 1;
        if (header.e_shentsize != sizeof(SectionHeader) ||
            !Within(header.e_shoff, sections, sizeof(SectionHeader), size)) {
            return "it is cut short: its section header table lies past its end";
        }
    }
    return {};
}

std::string WhyNotTrusted(const std::string& path, std::string& resolved) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr) return std::strerror(errno);
    resolved = real;
    const uid_t self = geteuid();
    // From the root down, so that the first place at fault is the one named.
    std::vector<std::string> steps{"/"};
    for (std::size_t slash = resolved.find('/', 1);; slash = resolved.find('/', slash + 1)) {
        steps.push_back(resolved.substr(0, slash));
        if (slash == std::string::npos) break;
    }
    for (const std::string& step : steps) {
        const bool isFile = &step == &steps.back();
        struct stat info {};
        if (lstat(step.c_str(), &info) != 0) return std::strerror(errno);
        const std::string what = isFile ? "it" : "its folder " + QuotedAlways(step);
        if (info.st_uid != 0 && info.st_uid != self) {
            return what + " belongs to user " + platform::host::process::UserName(info.st_uid) +
                   ", who could have put any code there";
        }
        const bool sticky = !isFile && (info.st_mode & S_ISVTX) != 0;
        if ((info.st_mode & S_IWOTH) != 0 && !sticky) return what + " may be written by every user";
        if ((info.st_mode & S_IWGRP) != 0 && !sticky) return what + " may be written by its group";
    }
    return {};
}

std::optional<std::string> ModuleVersionNote(const std::string& path) {
    const platform::host::files::UniqueDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    Header header{};
    if (!file.valid() || !ReadAt(file.get(), &header, sizeof header, 0)) return std::nullopt;
    std::vector<SegmentHeader> segments(header.e_phnum);
    if (!ReadAt(file.get(), segments.data(), segments.size() * sizeof(SegmentHeader), header.e_phoff)) {
        return std::nullopt;
    }
    constexpr std::uint64_t kLargestNotes = 1 << 16;
    constexpr char kOwner[] = "noctivor";
    constexpr ElfW(Word) kVersionType = 1;
    for (const SegmentHeader& segment : segments) {
        if (segment.p_type != PT_NOTE || segment.p_filesz > kLargestNotes) continue;
        std::string notes(segment.p_filesz, '\0');
        if (!ReadAt(file.get(), notes.data(), notes.size(), segment.p_offset)) continue;
        const std::size_t align = segment.p_align == 8 ? 8 : 4;
        const auto padded = [align](std::uint64_t n) { return (n + align - 1) / align * align; };
        for (std::uint64_t at = 0; at + sizeof(ElfW(Nhdr)) <= notes.size();) {
            ElfW(Nhdr) note{};
            std::memcpy(&note, notes.data() + at, sizeof note);
            const std::uint64_t name = at + sizeof note;
            const std::uint64_t desc = name + padded(note.n_namesz);
            if (note.n_namesz > notes.size() || note.n_descsz > notes.size() || desc + note.n_descsz > notes.size()) {
                break;
            }
            if (note.n_type == kVersionType && note.n_namesz == sizeof kOwner &&
                std::memcmp(notes.data() + name, kOwner, sizeof kOwner) == 0) {
                const std::string mark = notes.substr(desc, note.n_descsz);
                return mark.substr(0, mark.find('\0'));
            }
            at = desc + padded(note.n_descsz);
        }
    }
    return std::nullopt;
}

std::string WhyNotThisVersion(const char* moduleVersion) {
    if (moduleVersion == nullptr) return "it carries no version mark, so it is not of this build";
    // A mark of any length is shown whole only up to a sane limit.
    const std::string mark(moduleVersion, strnlen(moduleVersion, 64));
    if (mark == kProgramVersion) return {};
    return "it is of version " + QuotedAlways(mark) + ", the program of version " + kProgramVersion;
}

}  // namespace noctivor::backends
