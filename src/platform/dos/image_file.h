// The disk image of an image drive as an open host file, each host system
// its own way (linux/, windows/): its bytes for the FAT layer, whether
// another program uses it, and the locks a save takes on it. What the host
// refuses fails the run with the run-time library's message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fat/image_bytes.h"
#include "platform/services/save_refusal.h"

namespace noctivor::platform::dos {

class ImageFile {
public:
    // How long a save waits for another run's save of the same image.
    static constexpr int kWaitMilliseconds = 1500;
    // The errno an opening gives when another program keeps the image open
    // for writing (Windows tells that when the file is opened).
    static constexpr int kInUse = -1;

    // Opened for reading, or for writing as well; nullptr when the host
    // refuses, with its errno (or kInUse) in `error`.
    static std::unique_ptr<ImageFile> Open(const std::string& path, bool forWriting, int& error);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    fat::ImageBytes& bytes() { return *bytes_; }

    // Fails ("Permission denied") while another program has the image open
    // for writing or holds a lock on it, naming it where the host can tell.
    void RefuseIfUsedByOthers(std::uint16_t place);
    // The lock against other runs' saves of the image, waiting up to
    // kWaitMilliseconds for one; opened for writing only.
    void LockAgainstOtherRuns(std::uint16_t place);
    // The lock held while writing, so that an emulator started meanwhile
    // refuses the image.
    void LockWhileWriting(std::uint16_t place);

private:
    ImageFile(std::string path, std::intptr_t native, bool forWriting);

    std::string path_;
    std::intptr_t native_;              // the descriptor, or the HANDLE
    [[maybe_unused]] bool forWriting_;  // Windows locks and checks by it
    std::unique_ptr<fat::ImageBytes> bytes_;
};

// Ends the run with a save refused for a cause of the image's, which the app words.
[[noreturn]] void RefuseImage(const std::string& image, std::uint16_t place, int error, services::SaveRefusal refusal);

}  // namespace noctivor::platform::dos
