// What the save tests share: the password file's DOS name, the bytes an old
// and a new file hold, and a save of the new bytes through the DOS files.
#pragma once

#include <optional>
#include <string>

#include "platform/dos/dos_files.h"
#include "support/fatal_failure.h"

namespace noctivor::platform::dos {

inline constexpr const char* kName = "C:\\DUSKVEIL.CFG";
inline constexpr const char* kReturned = "(returned)";  // what MessageOf gives when no failure came
inline const std::string kOldBytes = "61\r\nOLD-PASSWORD\r\n";
inline const std::string kNewBytes = "55\r\nNEW\r\n";

// Opens, writes the two lines of kNewBytes and closes: the failure it ends with, if any.
inline std::optional<services::FatalError> FailureOfSave(const std::string& driveC) {
    DosFiles files{DriveMap(driveC)};
    return testing::FailureOf([&] {
        files.Open(1, kName, platform::services::FileMode::kOutput);
        files.WriteLine(1, "55");
        files.WriteLine(1, "NEW");
        files.Close(1);
    });
}

// The same: the message it fails with, or kReturned.
inline std::string Save(const std::string& driveC) {
    const auto failure = FailureOfSave(driveC);
    return failure ? failure->message : std::string(kReturned);
}

}  // namespace noctivor::platform::dos
