// Drive C: as a disk image: the run-time's files read from the FAT volume in
// it and saved in place (platform/fat), never while another program has the
// image open for writing, and one run's save at a time under a lock on the
// image. Every failure is the run-time library's message, with the image and
// what is wrong with it for the note.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/sequential_reader.h"
#include "platform/save/loaded_file.h"
#include "platform/services/file_service.h"
#include "platform/services/run_end.h"
#include "shared/byte_string.h"

namespace noctivor::platform::dos {

// What a run read of a file in the image, to tell at its save whether the
// file is still that one.
struct LoadedImageFile {
    std::uint64_t entryOffset = 0;
    std::string entry;  // its directory entry's 32 bytes
    save::ContentDigest read;
};

class ImageDrive {
public:
    explicit ImageDrive(std::string imagePath) : imagePath_(std::move(imagePath)) {}
    const std::string &imagePath() const { return imagePath_; }

    // Fails ("Permission denied") while another program has the image open
    // for writing or holds a lock on it, naming it. The web page's image is in
    // its own memory, which nothing else can have open: there it checks nothing.
    void RefuseIfInUse(std::uint16_t place) const;

    // C:\NAME opened for reading, its bytes as a host file's; `loaded` is
    // filled as they are read.
    std::unique_ptr<ByteInput> OpenForReading(const ByteString &dosName, LoadedImageFile &loaded) const;

    // Whether a save of C:\NAME may begin: the image may be written, and a
    // first file (`mustBeAbsent`) is not there yet.
    void CheckSaveMayBegin(const ByteString &dosName, bool mustBeAbsent) const;

    // Writes `bytes` as C:\NAME under the lock. `loaded` is what this run read
    // of it, if it did: the save is refused unless the file is still that.
    void Save(const ByteString &dosName, const ByteString &bytes, const LoadedImageFile *loaded, bool mustBeAbsent,
              std::vector<services::FileWarning> &warnings) const;

private:
    std::string imagePath_;
};

// Why the file at `path` is no disk image with a FAT volume DOS would read
// (what was found instead), or nothing when it is one.
std::optional<std::string> NotADiskImage(const std::string &path);

// The failure a save of C:\NAME in a writable image would end with, found
// before anything is asked: the file there is read-only (its DOS attribute)
// or a directory. Nothing otherwise, a damaged image too: its load says so.
std::optional<services::FatalError> ImageSaveWouldFail(const std::string &image, const ByteString &dosName,
                                                       bool firstFile);

// Whether the image's root directory holds C:\NAME; false too when the image
// cannot be read, which the run then reports.
bool ImageHoldsFile(const std::string &image, const ByteString &dosName);

}  // namespace noctivor::platform::dos
