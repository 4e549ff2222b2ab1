#include "platform/dos/dos_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/dos/dos_errors.h"
#include "platform/dos/opened_for_loading.h"
#include "platform/dos/sequential_reader.h"
#include "platform/host/files/host_paths.h"
#include "platform/host/files/stopping_io.h"
#include "platform/save/atomic_file_writer.h"
#include "platform/save/save_check.h"
#include "platform/save/save_failure.h"
#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/wiped_bytes.h"

namespace noctivor::platform::dos {
namespace {

using host::files::DirectoryOf;
using save::AtomicFileWriter;
using save::ContentDigest;
using save::LoadedFile;

// A save that did not happen, as the run-time library reports it.
services::FatalError SavingError(const save::SaveFailure& failure) {
    return {DosMessageForErrno(failure.error, FileAccess::kSaving, failure.fileExists), failure.place,
            services::FailureDetail{failure.hostPath, failure.error, {}, failure.refusal}};
}

template <typename Step>
auto Saving(Step step) -> decltype(step()) {
    try {
        return step();
    } catch (const save::SaveFailure& failure) {
        throw SavingError(failure);
    }
}

// Buffered bytes from a file descriptor, read lazily: the reading rules take
// only as much of a file as its two items need, however large the file is, and
// a stop signal ends even a read of gigabytes within one chunk. A read error is
// the fatal report. Every byte read goes into the digest of what was loaded.
class DescriptorInput : public ByteInput {
public:
    DescriptorInput(int fd, std::string path, ContentDigest& digest)
        : fd_(fd), path_(std::move(path)), digest_(digest) {}
    ~DescriptorInput() override {
        close(fd_);
        // The scrambled password; bytes no read reached hold nothing, and
        // wiping them would only fault in pages a small file never touched.
        WipeBytes(buffer_, highWater_);
    }
    DescriptorInput(const DescriptorInput&) = delete;
    DescriptorInput& operator=(const DescriptorInput&) = delete;

    int Next() override {
        if (position_ == length_) {
            if (atEnd_) return -1;
            const ssize_t n = host::files::ReadUnlessStopped(fd_, buffer_, sizeof buffer_);
            if (n < 0) {
                const int error = errno;
                services::Fail(DosMessageForErrno(error, FileAccess::kLoading, true), services::kPlaceRead,
                               {path_, error, {}});
            }
            if (n == 0) {
                atEnd_ = true;
                return -1;
            }
            position_ = 0;
            length_ = static_cast<std::size_t>(n);
            highWater_ = std::max(highWater_, length_);
            digest_.Add(buffer_, length_);
        }
        return static_cast<unsigned char>(buffer_[position_++]);
    }

private:
    int fd_;
    std::string path_;
    ContentDigest& digest_;
    char buffer_[65536];
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    std::size_t highWater_ = 0;  // the most bytes one read has put in the buffer
    bool atEnd_ = false;
};

ByteString CapitalDosName(const ByteString& dosName) {
    ByteString name = dosName;
    for (char& ch : name) ch = static_cast<char>(UpperCode(CodeOf(ch)));
    return name;
}

}  // namespace

struct DosFiles::OpenFile {
    services::FileMode mode;
    ByteString key;     // the DOS name in capitals
    LoadedFile loaded;  // of a file being read
    std::unique_ptr<DescriptorInput> input;
    std::unique_ptr<SequentialReader> reader;
    std::unique_ptr<AtomicFileWriter> writer;
    // Of a file on an image drive: its reader, or the bytes to save at the close.
    LoadedImageFile loadedFromImage;
    std::unique_ptr<ByteInput> imageInput;
    bool imageOutput = false;
    bool mustBeAbsent = false;
    ByteString imageBytes;
    ~OpenFile() { Wipe(imageBytes); }
};

DosFiles::DosFiles(DriveMap drives) : drives_(std::move(drives)) {
    if (drives_.IsImage()) image_ = std::make_unique<ImageDrive>(drives_.driveC());
}

void DosFiles::CheckDrivesFree() {
    if (image_) image_->RefuseIfInUse(services::kPlaceOpenRead);
}
DosFiles::~DosFiles() { AbandonAll(); }

void DosFiles::Open(int number, const ByteString& dosName, services::FileMode mode) {
    const std::uint16_t place =
        mode == services::FileMode::kInput ? services::kPlaceOpenRead : services::kPlaceOpenWrite;
    if (number < 1 || number > kMaxFiles) services::Fail("Bad file number", place);
    if (files_[static_cast<std::size_t>(number)]) services::Fail("File already open", place);
    if (image_) {
        auto file = std::make_unique<OpenFile>();
        file->mode = mode == services::FileMode::kCreateNew ? services::FileMode::kOutput : mode;
        file->key = CapitalDosName(dosName);
        if (mode == services::FileMode::kInput) {
            file->imageInput = image_->OpenForReading(dosName, file->loadedFromImage);
            file->reader = std::make_unique<SequentialReader>(*file->imageInput);
        } else {
            file->mustBeAbsent = mode == services::FileMode::kCreateNew;
            image_->CheckSaveMayBegin(dosName, file->mustBeAbsent);
            file->imageOutput = true;
        }
        files_[static_cast<std::size_t>(number)] = std::move(file);
        return;
    }
    const std::optional<std::string> path = drives_.HostPath(dosName);
    if (!path) services::Fail("Path not found", place);

    auto file = std::make_unique<OpenFile>();
    // Written like any output file; only the opening and the rename differ.
    file->mode = mode == services::FileMode::kCreateNew ? services::FileMode::kOutput : mode;
    file->key = CapitalDosName(dosName);
    if (mode == services::FileMode::kInput) {
        const OpenedForLoading opened = OpenForLoading(*path, file->loaded);
        if (opened.fd < 0) {
            const int error = opened.error;
            const services::FailureDetail detail{*path, error, {}};
            if (opened.notAFile) services::Fail("Path/File access error", services::kPlaceOpenRead, detail);
            if (error == ENOENT && !DirectoryExists(DirectoryOf(*path)))
                services::Fail("Path not found", services::kPlaceOpenRead, detail);
            services::Fail(DosMessageForErrno(error, FileAccess::kLoading, false), services::kPlaceOpenRead, detail);
        }
        const int fd = opened.fd;
        file->input = std::make_unique<DescriptorInput>(fd, *path, file->loaded.read);
        file->reader = std::make_unique<SequentialReader>(*file->input);
    } else if (mode == services::FileMode::kCreateNew) {
        file->writer = Saving(
            [&] { return std::make_unique<AtomicFileWriter>(*path, AtomicFileWriter::MustBeAbsent{&SameDosName}); });
    } else {
        const auto read = loaded_.find(file->key);
        file->writer = Saving([&] {
            return std::make_unique<AtomicFileWriter>(
                *path, read == loaded_.end() ? std::nullopt : std::optional<LoadedFile>(read->second));
        });
    }
    files_[static_cast<std::size_t>(number)] = std::move(file);
}

DosFiles::OpenFile& DosFiles::Slot(int number, services::FileMode wanted) {
    if (number < 1 || number > kMaxFiles || !files_[static_cast<std::size_t>(number)]) {
        services::Fail("Bad file number", services::kPlaceRead);
    }
    OpenFile& file = *files_[static_cast<std::size_t>(number)];
    if (file.mode != wanted) services::Fail("Bad file mode", services::kPlaceRead);
    return file;
}

Int16 DosFiles::ReadNumber(int number) { return Slot(number, services::FileMode::kInput).reader->ReadNumber(); }

ByteString DosFiles::ReadText(int number) { return Slot(number, services::FileMode::kInput).reader->ReadText(); }

void DosFiles::WriteLine(int number, const ByteString& text) {
    OpenFile& file = Slot(number, services::FileMode::kOutput);
    if (file.imageOutput) file.imageBytes += text + "\r\n";
    else file.writer->Append(text + "\r\n");
}

void DosFiles::Close(int number) {
    if (number < 1 || number > kMaxFiles) return;
    auto& slot = files_[static_cast<std::size_t>(number)];
    if (!slot) return;
    const std::unique_ptr<OpenFile> file = std::move(slot);
    if (file->imageOutput) {
        const auto read = loadedFromImage_.find(file->key);
        const LoadedImageFile* loaded = read == loadedFromImage_.end() ? nullptr : &read->second;
        image_->Save(file->key, file->imageBytes, loaded, file->mustBeAbsent, warnings_);
        loadedFromImage_.erase(file->key);
    } else if (file->imageInput) {
        loadedFromImage_[file->key] = file->loadedFromImage;
    } else if (file->writer) {
        // A file this run wrote is not what it read: a later save replaces it unchecked.
        loaded_.erase(file->key);
        Saving([&] { file->writer->Commit(); });
        const auto& warnings = file->writer->warnings();
        warnings_.insert(warnings_.end(), warnings.begin(), warnings.end());
    } else {
        // A later save of the same file checks it against what is recorded here.
        loaded_[file->key] = file->loaded;
    }
}

void DosFiles::CloseAll() {
    for (int number = 1; number <= kMaxFiles; ++number) Close(number);
}

void DosFiles::AbandonAll() {
    for (auto& slot : files_) slot.reset();  // writers remove their temporary files
}

std::optional<services::FatalError> SaveWouldFail(const DriveMap& drives, const ByteString& dosName, bool firstFile) {
    if (drives.IsImage()) {
        // An image is saved in place: the image itself must open for writing.
        const std::string& image = drives.driveC();
        if (access(image.c_str(), W_OK) == 0) return ImageSaveWouldFail(image, dosName, firstFile);
        if (errno != EACCES && errno != EPERM && errno != EROFS) return std::nullopt;
        const int error = errno;
        return services::FatalError{DosMessageForErrno(error, FileAccess::kSaving, true), services::kPlaceOpenWrite,
                                    services::FailureDetail{image, error, {}}};
    }
    const std::optional<std::string> path = drives.HostPath(dosName);
    if (!path) return std::nullopt;  // the open says "Path not found"
    const std::optional<save::SaveFailure> failure = save::SaveWouldFail(*path, firstFile);
    if (!failure) return std::nullopt;
    return SavingError(*failure);
}

}  // namespace noctivor::platform::dos
