// The one path every run ends through: the orderly end, the fatal report and
// an early end alike close the files, restore the display and give a status.
#pragma once

#include <functional>
#include <optional>

#include "platform/services/platform.h"
#include "platform/services/run_end.h"

namespace noctivor::platform::dos {

// The fatal report's text: a line end, the message, " in module NOCTIVOR at
// address SSSS:OOOO" and a line end.
ByteString FatalReportText(const services::FatalError& failure);

// Runs `body` and finishes the run however it ends; returns the exit status.
// `failed`, when given, receives the failure that ended the run, if one did,
// for a note once the display has been given back.
services::ExitStatus RunAndFinish(services::Services& services, const std::function<void()>& body,
                                  std::optional<services::FatalError>* failed = nullptr);

}  // namespace noctivor::platform::dos
