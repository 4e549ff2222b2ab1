#pragma once

#include <memory>
#include <string>

#include "app/backend.h"
#include "app/backend_settings.h"

namespace noctivor::backends {

// What runs when no display can be had: entering the graphics mode fails with
// "Illegal function call", reported on standard output, as on a PC without a VGA.
// The failure carries why, for the note after the run: what the surroundings
// lack for the display chosen, with what its own library said, or the
// problem's whole reason when it has one. Only the registry makes it.
std::unique_ptr<app::Backend> MakeUnavailableBackend(const app::BackendSettings& settings,
                                                     const app::StartProblem& problem = {});

}  // namespace noctivor::backends
