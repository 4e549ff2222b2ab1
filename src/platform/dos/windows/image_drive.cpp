// Drive C: as a disk image is not in the Windows build yet: an image named
// as drive C: is refused with the settings, before the screen is taken, and
// the image drive itself is never used.
#include "platform/dos/image_drive.h"

#include "platform/services/run_end.h"

namespace noctivor::platform::dos {

std::optional<std::string> NotADiskImage(const std::string&) {
    return std::string("this Windows build of noctivor reads no disk images yet");
}

bool ImageHoldsFile(const std::string&, const ByteString&) { return false; }

std::optional<services::FatalError> ImageSaveWouldFail(const std::string&, const ByteString&, bool) {
    return std::nullopt;
}

void ImageDrive::RefuseIfInUse(std::uint16_t place) const { services::Fail("Path not found", place); }

std::unique_ptr<ByteInput> ImageDrive::OpenForReading(const ByteString&, LoadedImageFile&) const {
    services::Fail("Path not found", 0);
}

void ImageDrive::CheckSaveMayBegin(const ByteString&, bool) const { services::Fail("Path not found", 0); }

void ImageDrive::Save(const ByteString&, const ByteString&, const LoadedImageFile*, bool,
                      std::vector<services::FileWarning>&) const {
    services::Fail("Path not found", 0);
}

}  // namespace noctivor::platform::dos
