// The terminal backend: the screen as half-block cells and real characters in
// a text terminal (over SSH too), the keyboard decoded by libtermkey.
#pragma once

#include <memory>

#include "app/backend.h"
#include "app/backend_settings.h"

namespace noctivor::backends {

// Nothing when standard input and output are not a terminal, unless
// NOCTIVOR_DISPLAY=terminal forces this backend: then, with no terminal to
// be had, a backend whose mode cannot be entered ("Illegal function call").
std::unique_ptr<app::Backend> TryStartTerminalBackend(const app::BackendSettings& settings);

}  // namespace noctivor::backends
