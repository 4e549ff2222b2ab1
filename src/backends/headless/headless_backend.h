// The headless backend: keys from standard input as raw bytes, the screen kept
// in memory and, when NOCTIVOR_SCREENSHOTS names a directory, saved as PNG
// pictures once for every key awaited and once at the end of the run.
#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/backend_settings.h"

namespace noctivor::backends {

std::unique_ptr<platform::Backend> MakeHeadlessBackend(const platform::BackendSettings& settings);

}  // namespace noctivor::backends
