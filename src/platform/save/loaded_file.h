// What a run read of a file: enough to tell, when the run saves it later,
// whether the file is still that one. A symbolic link swapped in, a link
// pointed elsewhere, another program's save (a new inode) and bytes changed
// in place all count as changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace noctivor::platform::save {

// A 64-bit FNV-1a digest of a byte stream, fed as the bytes arrive.
class ContentDigest {
public:
    void Add(const char* bytes, std::size_t size);
    std::uint64_t value() const { return value_; }
    std::uint64_t length() const { return length_; }
    bool operator==(const ContentDigest&) const = default;

private:
    std::uint64_t value_ = 14695981039346656037ULL;
    std::uint64_t length_ = 0;
};

struct LoadedFile {
    std::string hostPath;   // the name as opened, before any link was followed
    std::string finalPath;  // the name the links led to, the one a save replaces
    // Device and inode, or on Windows the volume's serial number and the file's index.
    std::uint64_t directoryDevice = 0;
    std::uint64_t directoryInode = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    timespec modified{};
    ContentDigest read;  // every byte read from the start of the file, in order
};

}  // namespace noctivor::platform::save
