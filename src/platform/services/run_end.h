// How a run ends early: these unwind to the one place that finishes every run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/services/save_refusal.h"

namespace noctivor::platform::services {

// Exit statuses of the program; what each means is said once, below.
enum class ExitStatus : int {
    kSaved = 0,
    kFatal = 1,
    kTooManyWrongKeys = 2,
    kInputEnded = 3,
    kInterrupted = 4,
    kBadSetting = 5,
};

// What each status means, in the words that --help prints and the pages and
// the man page must give (a test holds them to it): relied on from outside.
struct ExitStatusMeaning {
    ExitStatus status;
    const char* brief;    // a few words for a list: "0 saved, 1 fatal report, ..."
    const char* meaning;  // the whole of it, without a capital or a full stop
};
inline constexpr ExitStatusMeaning kExitStatusMeanings[] = {
    {ExitStatus::kSaved, "saved",
     "the new password was saved: this run's file is in place, even if the disk reported an error after that (a "
     "note on standard error then says so)"},
    {ExitStatus::kFatal, "fatal report",
     "a failure ended the run with the fatal report on standard output; the password file is as it was"},
    {ExitStatus::kTooManyWrongKeys, "five wrong keys", "the fifth wrong key ended the run; nothing was changed"},
    {ExitStatus::kInputEnded, "headless input ended",
     "headless key input ran out while a key was awaited; nothing was changed"},
    {ExitStatus::kInterrupted, "stopped from outside",
     "the run was stopped from outside (Ctrl-F9 in a window or a terminal, the window closed, SIGINT, SIGTERM, "
     "SIGHUP); nothing was changed"},
    {ExitStatus::kBadSetting, "a setting refused",
     "an option or a setting was refused before the screen was taken (a line on standard error says why)"},
};

// Ends the run with a status and no message.
struct RunEnded {
    ExitStatus status;
};

// What the host system said about a failure, kept for the note on standard
// error after the run; the fatal report itself stays as DOS gave it.
struct FailureDetail {
    std::string hostPath;  // the host file meant, when a file operation failed
    int error = 0;         // the errno of the failing call; 0 when there was none
    std::string
        reason;  // in words, where errno would mislead: why no display could be had, what is wrong in a disk image
    std::optional<SaveRefusal> refusal{};  // a save refused for a cause of its own
    // What a disk image was found to be, beside the facts in `reason`: the
    // app says what can be done about it.
    enum class ImageFinding { kNone, kDamaged, kWithoutThePasswordFile };
    ImageFinding imageFinding = ImageFinding::kNone;
};

// A failing service: ends the run with the fatal report.
struct FatalError {
    std::string message;      // the run-time library's message, e.g. "File not found"
    std::uint16_t place = 0;  // the failing place, shown as the offset of the address
    std::optional<FailureDetail> detail;
};

[[noreturn]] inline void EndRun(ExitStatus status) { throw RunEnded{status}; }
[[noreturn]] inline void Fail(std::string message, std::uint16_t place) {
    throw FatalError{std::move(message), place, std::nullopt};
}
[[noreturn]] inline void Fail(std::string message, std::uint16_t place, FailureDetail detail) {
    throw FatalError{std::move(message), place, std::move(detail)};
}

}  // namespace noctivor::platform::services
