// How a run ends early: these unwind to the one place that finishes every run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace noctivor::platform::services {

// Exit statuses of the program.
enum class ExitStatus : int {
    kSaved = 0,             // the new password was written
    kFatal = 1,             // a service failed; the fatal report was shown
    kTooManyWrongKeys = 2,  // the fifth wrong key of the verify phase; nothing changed
    kInputEnded = 3,        // headless key input ran out while a key was awaited
    kInterrupted = 4,       // window closed, SIGINT, SIGTERM or SIGHUP; nothing changed
    kBadSetting = 5,        // a setting was refused before the screen was taken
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
    std::string reason;    // in words, where errno would mislead: no display, or a save another run got in the way of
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
