// The headless screenshots' PNG writer lives in a module of its own, loaded
// only when a run takes pictures: other runs never map libpng or zlib.
#pragma once

#include <string>

#include "backends/headless/png_writer.h"

namespace noctivor::backends {

// The writer from the screenshots module, loaded at the first call; nothing,
// with every reason the loader met, when the module cannot be had.
headless::ScreenPngWriter LoadScreenPngWriter(std::string& problem);

}  // namespace noctivor::backends
