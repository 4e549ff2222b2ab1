// What is wrong with a disk image, as the FAT layer finds it: the DOS
// run-time above turns it into its own message, and the words go into the note.
#pragma once

#include <string>

namespace noctivor::platform::fat {

struct VolumeFault {
    enum class Kind {
        kNotFat,         // neither a FAT volume nor a partitioned disk with one: an unknown
                         // medium
        kDamaged,        // a FAT volume whose structures contradict themselves
        kHostError,      // the host refused a read, a write or a sync: `error` says why
        kDiskFull,       // no free cluster for the new bytes
        kDirectoryFull,  // no free entry in a root directory that cannot grow
    };
    Kind kind;
    std::string what;        // in words, for the note: "the FAT chain of DUSKVEIL.CFG
                             // loops at cluster 7"
    int error = 0;           // the errno of kHostError
    bool committed = false;  // the save's new entry was written before it
                             // happened: the new file stands
};

[[noreturn]] inline void Throw(VolumeFault::Kind kind, std::string what, int error = 0) {
    throw VolumeFault{kind, std::move(what), error};
}

}  // namespace noctivor::platform::fat
