#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/backend_settings.h"

namespace noctivor::platform {

// What runs when no display can be had: entering the graphics mode fails with
// "Illegal function call", reported on standard output, as on a PC without a VGA.
std::unique_ptr<Backend> MakeUnavailableBackend(const BackendSettings& settings);

}  // namespace noctivor::platform
