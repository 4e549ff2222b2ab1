// Windows tells another program's use of the image by its share mode: an
// opening that shares no writing fails while any handle has the image open
// for writing, which is how an emulator holds it. That handle's process is
// not named (Windows says who only through the Restart Manager, which not
// every system has). Byte-range locks (LockFileEx) are the other sign, and
// the lock a save takes: under Wine they are POSIX locks, which QEMU's and
// the Linux program's open-file-description locks meet. Under Wine the share
// mode is kept among Wine's own processes only: an emulator running outside
// Wine with the image open and no lock is not seen.
#include "platform/dos/image_file.h"

#include <windows.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/dos/dos_errors.h"
#include "platform/fat/volume_fault.h"
#include "platform/fat/windows/handle_image.h"
#include "platform/host/process/stop_signals.h"
#include "platform/host/windows/windows_errors.h"
#include "platform/host/windows/windows_text.h"
#include "platform/services/run_end.h"

namespace noctivor::platform::dos {
namespace {

HANDLE Handle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// The whole of any image, as far as a range can reach.
constexpr DWORD kAllLow = MAXDWORD;
constexpr DWORD kAllHigh = MAXDWORD;

// A save of another run holds the image for milliseconds, an emulator for
// as long as it runs: what stands in the way is waited for a little.
template <typename Attempt>
bool WithinTheWait(Attempt attempt) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ImageFile::kWaitMilliseconds);
    for (;;) {
        host::process::StopSignals::EndRunIfPending();
        if (attempt()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool Busy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Whether a lock of another handle covers any byte of the image: one of this
// handle's own is taken and let go at once.
bool LockedByAnother(HANDLE file, DWORD& error) {
    OVERLAPPED whole{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kAllLow, kAllHigh, &whole)) {
        OVERLAPPED same{};
        UnlockFileEx(file, 0, kAllLow, kAllHigh, &same);
        error = 0;
        return false;
    }
    error = GetLastError();
    return true;
}

// Windows does not say whose handle or lock it is.
[[noreturn]] void FailInUse(const std::string& image, std::uint16_t place, bool writing) {
    services::SaveRefusal inUse{services::SaveRefusal::Kind::kImageInUse};
    inUse.writing = writing;
    RefuseImage(image, place, EBUSY, std::move(inUse));
}

}  // namespace

ImageFile::ImageFile(std::string path, std::intptr_t native, bool forWriting)
    : path_(std::move(path)), native_(native), forWriting_(forWriting) {}

ImageFile::~ImageFile() {
    if (forWriting_) {
        OVERLAPPED whole{};
        UnlockFileEx(Handle(native_), 0, kAllLow, kAllHigh, &whole);
    }
    CloseHandle(Handle(native_));
}

std::unique_ptr<ImageFile> ImageFile::Open(const std::string& path, bool forWriting, int& error) {
    const std::wstring wide = host::WideFromUtf8(path);
    // A reader lets others read and write, as a save of another run must;
    // a writer shares only reading, so that it opens only while no one else
    // writes, and an emulator started during its save is refused.
    const DWORD access = forWriting ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD sharing = forWriting ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD failure = 0;
    const auto opened = [&] {
        handle = CreateFileW(wide.c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        failure = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        return handle != INVALID_HANDLE_VALUE || failure != ERROR_SHARING_VIOLATION;
    };
    if (!forWriting) {
        opened();
    } else if (!WithinTheWait(opened)) {
        error = kInUse;
        return nullptr;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error = host::ErrnoForWindowsError(failure);
        return nullptr;
    }
    // Only a file on a disk has offsets to read at (not a pipe or a console).
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        error = ENXIO;
        return nullptr;
    }
    std::unique_ptr<ImageFile> file(new ImageFile(path, reinterpret_cast<std::intptr_t>(handle), forWriting));
    try {
        file->bytes_ = std::make_unique<fat::HandleImage>(handle);
    } catch (const fat::VolumeFault& fault) {
        error = fault.error;
        return nullptr;
    }
    return file;
}

void ImageFile::RefuseIfUsedByOthers(std::uint16_t place) {
    // A writer's own opening shared no writing, and its lock is taken: there
    // is nothing more to see.
    if (forWriting_) return;
    const std::wstring wide = host::WideFromUtf8(path_);
    bool writer = false;
    const bool free = WithinTheWait([&] {
        HANDLE probe = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            // Anything else is said by the opening that reads it.
            writer = GetLastError() == ERROR_SHARING_VIOLATION;
            return !writer;
        }
        CloseHandle(probe);
        writer = false;
        DWORD error = 0;
        return !LockedByAnother(Handle(native_), error) || !Busy(error);
    });
    if (!free) FailInUse(path_, place, writer);
}

// Whole-image and exclusive: other runs' saves wait for it, and a program
// that locks the image (QEMU) meets it.
void ImageFile::LockAgainstOtherRuns(std::uint16_t place) {
    DWORD error = 0;
    const bool locked = WithinTheWait([&] {
        OVERLAPPED whole{};
        if (LockFileEx(Handle(native_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kAllLow, kAllHigh,
                       &whole)) {
            error = 0;
            return true;
        }
        error = GetLastError();
        return !Busy(error);
    });
    if (locked && error == 0) return;
    if (!locked) FailInUse(path_, place, false);
    const int code = host::ErrnoForWindowsError(error);
    services::Fail(DosMessageForErrno(code, FileAccess::kSaving, true), place, {path_, code, {}});
}

// The lock against other runs is held for the whole save already.
void ImageFile::LockWhileWriting(std::uint16_t) {}

}  // namespace noctivor::platform::dos
