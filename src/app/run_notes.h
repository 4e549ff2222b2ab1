// The one line on standard error after a run, for a person to act on: which
// host file a failure meant, what the system said and what to do, or how the
// run ended. Standard output keeps the original's report alone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/backend.h"
#include "platform/services/file_service.h"
#include "platform/services/run_end.h"

namespace noctivor::app {

// What the hint for a refused save depends on, looked up after the run.
struct FileFacts {
    bool exists = false;
    bool writable = false;        // has a write bit and may be written by this user
    bool folderWritable = false;  // a new file may be made beside it
    bool folderExists = true;
    // The owner's name where the file or its folder is another user's and
    // this user is not root, who may change anything; "" otherwise.
    std::string fileOwner{};
    std::string folderOwner{};
};
FileFacts LookAtFile(const std::string& path);

struct RunReport {
    platform::services::ExitStatus status = platform::services::ExitStatus::kSaved;
    std::optional<platform::services::FatalError> failure;
    std::string passwordPath;                               // the host file that C:\DUSKVEIL.CFG stood for
    bool headless = false;                                  // scripts read the status; only failures get a note
    std::vector<platform::services::FileWarning> warnings;  // of saves that went through
    std::vector<BackendNotice> notices;                     // what the backend met on the way
    bool window = false;                                    // the run was shown in a window
};

// The note without its line end, or nothing.
std::optional<std::string> NoteAfterRun(const RunReport& report,
                                        const std::function<FileFacts(const std::string&)>& lookAt);

// A line for each thing a save went through despite, and for each of the
// backend's notices, without line ends; headless runs get them too, since the
// status alone cannot say them.
std::vector<std::string> WarningNotesAfterRun(const RunReport& report);

}  // namespace noctivor::app
