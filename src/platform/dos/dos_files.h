// Sequential text files by number on the host file system, under a drive map.
// What was read of each file is remembered, so that a later save of it in the
// same run is refused when someone changed the file in between.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dos/drive_map.h"
#include "platform/dos/image_drive.h"
#include "platform/save/loaded_file.h"
#include "platform/services/file_service.h"
#include "platform/services/run_end.h"

namespace noctivor::platform::dos {

class DosFiles : public services::FileService {
public:
    static constexpr int kMaxFiles = 15;

    explicit DosFiles(DriveMap drives);
    ~DosFiles() override;

    void CheckDrivesFree() override;
    void Open(int number, const ByteString& dosName, services::FileMode mode) override;
    Int16 ReadNumber(int number) override;
    ByteString ReadText(int number) override;
    void WriteLine(int number, const ByteString& text) override;
    void Close(int number) override;
    void CloseAll() override;
    void AbandonAll() override;
    std::vector<services::FileWarning> Warnings() const override { return warnings_; }

private:
    struct OpenFile;
    OpenFile& Slot(int number, services::FileMode wanted);

    DriveMap drives_;
    std::unique_ptr<ImageDrive> image_;              // when drive C: is a disk image
    std::map<ByteString, save::LoadedFile> loaded_;  // by the DOS name in capitals
    std::map<ByteString, LoadedImageFile> loadedFromImage_;
    std::array<std::unique_ptr<OpenFile>, kMaxFiles + 1> files_;
    std::vector<services::FileWarning> warnings_;
};

// The failure that saving `dosName` would end the run with, found before the
// run asks for anything (a read-only file, a folder that cannot be written, a
// write-protected disk, an image that cannot be written), in the run-time
// library's words; nothing when the save may go ahead. `firstFile`: the save
// makes the file.
std::optional<services::FatalError> SaveWouldFail(const DriveMap& drives, const ByteString& dosName, bool firstFile);

}  // namespace noctivor::platform::dos
