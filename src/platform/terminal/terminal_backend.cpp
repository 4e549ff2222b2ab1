#include "platform/terminal/terminal_backend.h"

namespace noctivor::platform {

std::unique_ptr<Backend> TryStartTerminalBackend(const BackendSettings&) { return nullptr; }

}  // namespace noctivor::platform
