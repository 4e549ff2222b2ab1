// Replaces a file so that it is never lost and no run is told it saved when
// it did not: the new bytes go to a temporary file of this run's own beside
// the target, flushed to the disk, and are renamed over the old name while
// the file is locked against other saves. A file that changed since this run
// read it is left as it is. Any failure before the rename leaves the file as
// it was and no temporary file of this run behind; once the rename is done
// the save stands, and what failed after it is a warning. Failures are
// thrown as a SaveFailure, which the caller words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/save/loaded_file.h"
#ifndef _WIN32
#include "platform/save/save_lock.h"
#endif
#include "platform/services/file_service.h"
#include "platform/services/save_refusal.h"
#include "shared/byte_string.h"

namespace noctivor::platform::save {

class AtomicFileWriter {
public:
    // Checks that the file may be replaced, takes the lock, clears the
    // temporary files of runs that are gone and creates this run's own.
    // `loaded` is what this run read of the file, if it read it: the save is
    // then refused ("Permission denied") unless the file is still that one.
    // Fails with a SaveFailure.
    AtomicFileWriter(const std::string& path, std::optional<LoadedFile> loaded);
    // A first file: the save is refused ("Permission denied") if anything
    // stands at the name, or at a name `sameName` takes for the same one
    // (DOS ignores letter case), when the writer is made or by the time it
    // renames; it never replaces a file.
    using NameRule = bool (*)(const std::string&, const std::string&);
    struct MustBeAbsent {
        NameRule sameName = nullptr;
    };
    AtomicFileWriter(const std::string& path, MustBeAbsent absent);
    ~AtomicFileWriter();  // an uncommitted writer removes its temporary file
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Append(const ByteString& bytes) { buffer_ += bytes; }
    // Writes and flushes the temporary file, then under the lock checks the
    // target and renames over it; fails with a SaveFailure.
    void Commit();
    void Abandon();

    // What the save went through despite: a mode, owner or attributes that
    // could not be kept, an error after the rename.
    const std::vector<services::FileWarning>& warnings() const { return warnings_; }

private:
#ifdef _WIN32
    // The Windows save (windows/atomic_file_writer.cpp): the lock is
    // LockFileEx on the lock file, the temporary is held open without
    // sharing its deletion and with its first byte locked (the mark a Linux
    // run sees under Wine), and it takes the old file's place in one rename,
    // given the old file's attributes and access list first.
    [[noreturn]] void FailWith(int error, bool fileExists, std::uint16_t place,
                               std::optional<services::SaveRefusal> refusal = std::nullopt);
    void Create();
    void Lock(std::uint16_t place);
    void Unlock();
    void ClearAbandonedTemporaries();
    bool StillTheLoadedFile() const;
    bool AnyFileAtTheName() const;
    void ReplaceOrCreate();
    void KeepTheOldFilesAttributes(const std::wstring& target, const std::wstring& fresh);
    void KeepTheOldFilesAccessList(const std::wstring& target, const std::wstring& fresh);
    void Warn(services::FileWarning::Kind kind, int error);

    std::string path_;
    std::string directory_;
    std::string name_;
    std::optional<LoadedFile> loaded_;
    bool mustBeAbsent_ = false;
    NameRule sameName_ = nullptr;
    void* lockFile_ = nullptr;  // HANDLEs
    bool locked_ = false;
    void* temporary_ = nullptr;
    std::string temporaryPath_;
    ByteString buffer_;
    bool targetExisted_ = false;
    std::vector<services::FileWarning> warnings_;
#else
    [[noreturn]] void FailWith(int error, bool fileExists, std::uint16_t place);
    [[noreturn]] void FailToLock(int error, std::uint16_t place);
    void Create();
    void KeepTheOldFilesOwnerAndMode(const struct stat& old, const struct stat& fresh);
    void KeepTheOldFilesAttributes();
    void Warn(services::FileWarning::Kind kind, int error);
    void CheckTheDirectoryIsTheLoadedOne();
    bool StillTheLoadedFile() const;
    void NoteDescriptorShortage(int error) const;
    void FailIfDescriptorsRanShort(std::uint16_t place);
    bool AnyFileAtTheName() const;
    std::optional<std::string> OtherSpellingBeside(bool itself) const;
    void RenameIntoPlace();

    std::string path_;    // as given
    std::string target_;  // after following links: the name replaced
    std::string name_;    // of the target, in the locked directory
    std::optional<LoadedFile> loaded_;
    bool mustBeAbsent_ = false;
    NameRule sameName_ = nullptr;
    // The errno of a check that could not look because no descriptor was
    // free (EMFILE, ENFILE): the cause to report, not a change by someone else.
    mutable int descriptorShortage_ = 0;
    SaveLock lock_;
    std::string temporaryName_;
    bool temporaryExists_ = false;
    ByteString buffer_;
    int fd_ = -1;
    bool targetExisted_ = false;
    std::vector<services::FileWarning> warnings_;
#endif
};

}  // namespace noctivor::platform::save
