// The headless backend: keys from standard input as raw bytes, the screen kept
// in memory and, when NOCTIVOR_SCREENSHOTS names a directory, saved as PNG
// pictures once for every key awaited and once at the end of the run.
#pragma once

#include <memory>

#include "app/backend.h"
#include "app/backend_settings.h"

namespace noctivor::backends {

std::unique_ptr<app::Backend> MakeHeadlessBackend(const app::BackendSettings& settings);

}  // namespace noctivor::backends
