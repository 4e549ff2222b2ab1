#include "backends/window_module_check.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host/unique_descriptor.h"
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
    const platform::host::UniqueDescriptor self(open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    return self.valid() && ReadAt(self.get(), &header, sizeof header, 0);
}

}  // namespace

std::string WhyNotAWholeModule(const std::string& path) {
    const platform::host::UniqueDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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

std::string WhyNotThisVersion(const char* moduleVersion) {
    if (moduleVersion == nullptr) return "it carries no version mark, so it is not of this build";
    // A mark of any length is shown whole only up to a sane limit.
    const std::string mark(moduleVersion, strnlen(moduleVersion, 64));
    if (mark == kProgramVersion) return {};
    return "it is of version " + QuotedAlways(mark) + ", the program of version " + kProgramVersion;
}

}  // namespace noctivor::backends
