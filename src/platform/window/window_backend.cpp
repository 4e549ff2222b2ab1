#include "platform/window/window_backend.h"

namespace noctivor::platform {

std::unique_ptr<Backend> TryStartWindowBackend(const BackendSettings&) { return nullptr; }

}  // namespace noctivor::platform
