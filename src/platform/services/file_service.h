// Sequential text files by number, as the DOS run-time library offered them.
#pragma once

#include <string>
#include <vector>

#include "shared/byte_string.h"
#include "shared/int16.h"

namespace noctivor::platform::services {

// kCreateNew writes like kOutput, to a file that must not exist yet: the
// first password file of a drive. The save is refused ("Permission denied")
// if the file is there when it is opened or appears before it is closed.
enum class FileMode { kInput, kOutput, kCreateNew };

// Something the host said about a file that was saved all the same, for a
// note after the run.
struct FileWarning {
    enum class Kind {
        kNotDurable,         // the bytes are in place, but the disk failed to make it certain
        kModeNotKept,        // the file system keeps no permissions
        kOwnerNotKept,       // the file system would not give the file its owner back
        kAttributesNotKept,  // extended attributes or the ACL could not be copied
        kOtherSpelling,      // beside a first file: this other spelling of its name came meanwhile
    };
    Kind kind;
    std::string hostPath;
    int error = 0;  // the errno of the failing call
};

class FileService {
public:
    virtual ~FileService() = default;

    // Before the run reads any key: a drive that another program holds (a
    // disk image an emulator has open) ends the run with the fatal report.
    virtual void CheckDrivesFree() {}
    // `dosName` is a DOS path such as "C:\DUSKVEIL.CFG". Output creates or replaces the file.
    virtual void Open(int number, const ByteString& dosName, FileMode mode) = 0;
    virtual Int16 ReadNumber(int number) = 0;
    virtual ByteString ReadText(int number) = 0;
    // The bytes unchanged, then CR LF.
    virtual void WriteLine(int number, const ByteString& text) = 0;
    // Writes what is buffered; a number that is not open is ignored.
    virtual void Close(int number) = 0;
    // The orderly end of a run: every open file closed with its data written.
    virtual void CloseAll() = 0;
    // The end after a failure: files being written are dropped rather than
    // half-committed, so the previous file stays whole.
    virtual void AbandonAll() = 0;
    // What the saves of this run went through despite, oldest first.
    virtual std::vector<FileWarning> Warnings() const { return {}; }
};

}  // namespace noctivor::platform::services
