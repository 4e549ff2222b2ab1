#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/backend_settings.h"

namespace noctivor::platform {

// Nothing when this backend cannot start here.
std::unique_ptr<Backend> TryStartTerminalBackend(const BackendSettings& settings);

}  // namespace noctivor::platform
