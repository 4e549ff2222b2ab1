// Sequential text files by number on the host file system, under a drive map.
#pragma once

#include <array>
#include <memory>

#include "dos/drive_map.h"
#include "services/file_service.h"

namespace noctivor::platform {

// Reading and writing need a successful Open of the same number in the matching mode. Close on an
// unused or out-of-range number does nothing, so CloseAll can run over the whole table.
class DosFiles : public FileService {
public:
    static constexpr int kMaxFiles = 15;

    explicit DosFiles(DriveMap drives);
    ~DosFiles() override;

    void Open(int number, const ByteString& dosName, FileMode mode) override;
    Int16 ReadNumber(int number) override;
    ByteString ReadText(int number) override;
    void WriteLine(int number, const ByteString& text) override;
    void Close(int number) override;
    void CloseAll() override;
    void AbandonAll() override;

private:
    struct OpenFile;
    OpenFile& Slot(int number, FileMode wanted);

    DriveMap drives_;
    // Indexed directly by file number, 1 to 15; element 0 stays empty.
    std::array<std::unique_ptr<OpenFile>, kMaxFiles + 1> files_;
};

}  // namespace noctivor::platform
