#pragma once

#include <memory>
#include <string>

#include "app/backend.h"
#include "app/backend_settings.h"

namespace noctivor::app {

// What runs when no display can be had: entering the graphics mode fails with
// "Illegal function call", reported on standard output, as on a PC without a VGA.
// The failure carries why, for the note after the run: what the environment
// lacks, and `problem` when the display's own library said more.
std::unique_ptr<Backend> MakeUnavailableBackend(const BackendSettings& settings, const std::string& problem = {});
// The same, when the environment is not to blame: `reason` is the whole of why.
std::unique_ptr<Backend> MakeUnavailableBackendBecause(const BackendSettings& settings, const std::string& reason);

}  // namespace noctivor::app
