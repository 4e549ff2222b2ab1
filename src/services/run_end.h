// How a run ends early: these unwind to the one place that finishes every run.
#pragma once

#include <cstdint>
#include <string>

namespace noctivor::platform {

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

// A failing service: ends the run with the fatal report.
struct FatalError {
    std::string message;       // the run-time library's message, e.g. "File not found"
    std::uint16_t place = 0;   // the failing place, shown as the offset of the address
};

[[noreturn]] inline void EndRun(ExitStatus status) { throw RunEnded{status}; }
[[noreturn]] inline void Fail(std::string message, std::uint16_t place) {
    throw FatalError{std::move(message), place};
}

}  // namespace noctivor::platform
