// The browser backend: the screen on the page's canvas, the keys from its
// keyboard events, drive C: in the module's in-memory file system, the
// browser's clock and the program's own seeded random source.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/backend.h"
#include "app/settings/backend_settings.h"
#include "platform/services/run_end.h"

namespace noctivor::backends {

// `fixedClock`, when given, replaces the browser's clock (seconds since
// midnight); tests use it to paint the colours of a native run. `failureWords`
// says a failure for the page as soon as it ends the run ("" for nothing).
std::unique_ptr<app::Backend> MakeBrowserBackend(
    const app::settings::DriveSettings& drive, std::optional<double> fixedClock,
    std::function<std::string(const platform::services::FatalError&)> failureWords = {});

}  // namespace noctivor::backends
