// Replaces a file so that it is never lost: the new bytes go to a temporary
// file beside it, which is flushed to the disk and then renamed over the old
// name. Any failure leaves the old file whole and no temporary file behind.
#pragma once

#include <cstdint>
#include <string>

#include "shared/byte_string.h"

namespace noctivor::platform {

class AtomicFileWriter {
public:
    // Checks that the file may be replaced and creates the temporary file.
    // Fails (FatalError) with the run-time library's message.
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();  // an uncommitted writer removes its temporary file
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Append(const ByteString& bytes) { buffer_ += bytes; }
    // Writes, flushes and renames over the target; fails with the library's message.
    void Commit();
    void Abandon();

    // The fixed name of the temporary file for a target, so that one left by a
    // killed run is simply overwritten by the next save.
    static std::string TemporaryPathFor(const std::string& target);

private:
    [[noreturn]] void FailWith(int error, bool fileExists, std::uint16_t place);

    std::string target_;
    std::string temporary_;
    ByteString buffer_;
    int fd_ = -1;
    bool targetExisted_ = false;
};

// Follows symbolic links from `path` to the name that is to be replaced.
std::string FinalLinkTarget(const std::string& path);

}  // namespace noctivor::platform
