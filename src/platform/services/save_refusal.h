// Why a save was refused, as the layer that refused it found it. The errno
// beside it is there only for the DOS message and would mislead a person;
// these are the facts, and the program alone words them and says what to do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace noctivor::platform::services {

struct SaveRefusal {
    enum class Kind {
        kChangedMeanwhile,   // the file is not the one this run read any more
        kAppearedMeanwhile,  // a first file found one standing at its name
        kHeldByAnotherRun,   // another run held the lock throughout the wait
        kHeldByAnotherUser,  // another user's program holds the lock (holder)
        kStrangersLockFile,  // the lock file beside it is not this user's own (lockFile ...)
        kImageInUse,         // another program has the disk image open (holder, writing) or locked
    };
    // A process that stands in the way.
    struct Process {
        int pid = 0;
        std::uint32_t uid = 0;
        std::string command{};  // its name, where known
    };

    Kind kind = Kind::kChangedMeanwhile;
    bool inDiskImage = false;                      // the file is one in the disk image that the host path names
    std::optional<Process> holder{};               // who holds the lock or the image, where known
    bool writing = false;                          // kImageInUse: the holder has it open for writing, not only locked
    std::string lockFile{};                        // kStrangersLockFile: its name beside the file
    std::optional<std::uint32_t> lockFileOwner{};  // its owner; nothing when it is not a plain file
};

}  // namespace noctivor::platform::services
