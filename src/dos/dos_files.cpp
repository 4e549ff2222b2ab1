/*
 * Keeps numbered text files in a table of slots, each holding either an input with its reader or a
 * writer. Open fills a slot, and the read and write calls reach it through Slot, which checks
 * number and mode. Input is fetched in blocks of up to 4096 bytes as the reader asks for it, while
 * written lines gather in the writer and replace the target only when Close commits them. Slots
 * dropped by AbandonAll or the destructor lose their uncommitted lines.
 */
#include "dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "dos/atomic_file_writer.h"
#include "dos/dos_errors.h"
#include "dos/sequential_reader.h"
#include "services/failure_places.h"
#include "services/run_end.h"

namespace noctivor::platform {
namespace {

// Buffered bytes from a file descriptor; a read error is the fatal report.
class DescriptorInput : public ByteInput {
public:
    // Takes ownership of `fd`, which the destructor closes; copying is deleted so that it cannot
    // be closed twice.
    DescriptorInput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~DescriptorInput() override { close(fd_); }
    DescriptorInput(const DescriptorInput&) = delete;
    DescriptorInput& operator=(const DescriptorInput&) = delete;

    int Next() override {
        if (position_ == length_) {
            // Once the end is seen it stays the end: later calls return -1 without another read.
            if (atEnd_) return -1;
            ssize_t n;
            do {
                n = read(fd_, buffer_, sizeof buffer_);
            } while (n < 0 && errno == EINTR);
            if (n < 0) {
                const int error = errno;
                Fail(DosMessageForErrno(error, FileAccess::kLoading, true), kPlaceRead, {path_, error, {}});
            }
            if (n == 0) {
                atEnd_ = true;
                return -1;
            }
            position_ = 0;
            length_ = static_cast<std::size_t>(n);
        }
        // The cast keeps byte 0xFF as 255, distinct from the -1 that marks the end.
        return static_cast<unsigned char>(buffer_[position_++]);
    }

private:
    int fd_;
    std::string path_;
    char buffer_[4096];
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool atEnd_ = false;
};

// Tests the directory part of a file's path: "a/X.CFG" checks "a", "/X.CFG" checks "/" and "X.CFG"
// checks ".".
bool DirectoryExists(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat info {};
    return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Input files set `input` and `reader`, output files only `writer`. The reader is built on
// `input`, so it is declared after it and destroyed first.
struct DosFiles::OpenFile {
    FileMode mode;
    std::unique_ptr<DescriptorInput> input;
    std::unique_ptr<SequentialReader> reader;
    std::unique_ptr<AtomicFileWriter> writer;
};

DosFiles::DosFiles(DriveMap drives) : drives_(std::move(drives)) {}
DosFiles::~DosFiles() { AbandonAll(); }

void DosFiles::Open(int number, const ByteString& dosName, FileMode mode) {
    const std::uint16_t place = mode == FileMode::kInput ? kPlaceOpenRead : kPlaceOpenWrite;
    if (number < 1 || number > kMaxFiles) Fail("Bad file number", place);
    if (files_[static_cast<std::size_t>(number)]) Fail("File already open", place);
    const std::optional<std::string> path = drives_.HostPath(dosName);
    if (!path) Fail("Path not found", place);

    auto file = std::make_unique<OpenFile>();
    file->mode = mode;
    if (mode == FileMode::kInput) {
        // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the flag is cleared
        // once fstat has shown a regular file.
        const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            const FailureDetail detail{*path, error, {}};
            // ENOENT covers both a missing file and a missing directory, so the directory is
            // looked at to tell the two messages apart.
            if (error == ENOENT && !DirectoryExists(*path)) Fail("Path not found", kPlaceOpenRead, detail);
            Fail(DosMessageForErrno(error, FileAccess::kLoading, false), kPlaceOpenRead, detail);
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            // A directory (or a device) where the file should be.
            close(fd);
            Fail("Path/File access error", kPlaceOpenRead, {*path, S_ISDIR(info.st_mode) ? EISDIR : 0, {}});
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        file->input = std::make_unique<DescriptorInput>(fd, *path);
        file->reader = std::make_unique<SequentialReader>(*file->input);
    } else {
        file->writer = std::make_unique<AtomicFileWriter>(*path);
    }
    // The slot is filled last, so a failed open leaves the number free.
    files_[static_cast<std::size_t>(number)] = std::move(file);
}

DosFiles::OpenFile& DosFiles::Slot(int number, FileMode wanted) {
    if (number < 1 || number > kMaxFiles || !files_[static_cast<std::size_t>(number)]) {
        Fail("Bad file number", kPlaceRead);
    }
    OpenFile& file = *files_[static_cast<std::size_t>(number)];
    if (file.mode != wanted) Fail("Bad file mode", kPlaceRead);
    return file;
}

Int16 DosFiles::ReadNumber(int number) { return Slot(number, FileMode::kInput).reader->ReadNumber(); }

ByteString DosFiles::ReadText(int number) { return Slot(number, FileMode::kInput).reader->ReadText(); }

void DosFiles::WriteLine(int number, const ByteString& text) {
    Slot(number, FileMode::kOutput).writer->Append(text + "\r\n");
}

void DosFiles::Close(int number) {
    if (number < 1 || number > kMaxFiles) return;
    auto& slot = files_[static_cast<std::size_t>(number)];
    if (!slot) return;
    // The slot is emptied before Commit, so a failed commit leaves the number closed and the
    // writer is not committed a second time.
    const std::unique_ptr<OpenFile> file = std::move(slot);
    if (file->writer) file->writer->Commit();
}

void DosFiles::CloseAll() {
    for (int number = 1; number <= kMaxFiles; ++number) Close(number);
}

void DosFiles::AbandonAll() {
    for (auto& slot : files_) slot.reset();  // writers remove their temporary files
}

}  // namespace noctivor::platform
