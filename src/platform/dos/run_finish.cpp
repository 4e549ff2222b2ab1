#include "platform/dos/run_finish.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "platform/services/failure_places.h"

namespace noctivor::platform::dos {
namespace {

// The code segment shown in every report; the offset names the failing place.
constexpr std::uint16_t kReportSegment = 0x1F3A;

void ShowFatalReport(services::Services& services, const services::FatalError& failure) {
    services.console.Failing(failure);
    const ByteString report = FatalReportText(failure);
    services.console.ShowReport(report);
    services.files.AbandonAll();
    if (services.console.IsInteractive()) {
        services.console.ShowReport("\nHit any key to return to system");
        services.console.AwaitAnyKey();
        services.console.ShowReport("\n");
    }
}

// What BASIC said when memory ran out; the memory a failing allocation asked
// for is given back by then, so the report can still be shown.
services::FatalError OutOfMemory() {
    return {"Out of memory", services::kPlaceMemory, services::FailureDetail{{}, ENOMEM, {}}};
}

}  // namespace

ByteString FatalReportText(const services::FatalError& failure) {
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", kReportSegment, failure.place);
    return "\n" + failure.message + " in " + "module " + "NOCTIVOR" + " at address " + address + "\n";
}

services::ExitStatus RunAndFinish(services::Services& services, const std::function<void()>& body,
                                  std::optional<services::FatalError>* failed) {
    services::ExitStatus status = services::ExitStatus::kSaved;
    std::optional<services::FatalError> failure;
    try {
        services.files.CheckDrivesFree();
        body();
        services.files.CloseAll();
    } catch (const services::RunEnded& ended) {
        status = ended.status;
    } catch (const services::FatalError& error) {
        failure = error;
    } catch (const std::bad_alloc&) {
        failure = OutOfMemory();
    } catch (const std::length_error&) {
        // A size past what a container can hold: memory that cannot be had either.
        failure = OutOfMemory();
    }
    if (failure) {
        status = services::ExitStatus::kFatal;
        try {
            ShowFatalReport(services, *failure);
        } catch (const services::RunEnded&) {
            // A stop signal while the report waits for its key: the report stands.
        } catch (const services::FatalError&) {
            // The console itself failed; the status already says what happened.
        } catch (const std::bad_alloc&) {
            // Drawing the report needed memory too: it follows the restored display.
        } catch (const std::length_error&) {
        }
    }
    services.files.AbandonAll();
    services.screen.RestoreMode();
    if (failure) services.console.AfterRestore(FatalReportText(*failure));
    if (failed != nullptr) *failed = failure;
    return status;
}

}  // namespace noctivor::platform::dos
