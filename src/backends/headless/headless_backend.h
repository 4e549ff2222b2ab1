// The headless backend: keys from standard input as raw bytes, the screen kept
// in memory and, when NOCTIVOR_SCREENSHOTS names a directory, saved as PNG
// pictures once for every key awaited and once at the end of the run.
#pragma once

#include <memory>
#include <string>

#include "app/backend.h"
#include "app/settings/backend_settings.h"
#include "backends/headless/png_writer.h"

namespace noctivor::backends {

// Gives the PNG writer, loaded at the first picture (the screenshots module);
// nothing, with why, when it cannot be had.
using ScreenPngWriterLoader = headless::ScreenPngWriter (*)(std::string& problem);

// `consoleIsTerminal`: standard input and output are a terminal, where the
// fatal report is written as a DOS console would.
std::unique_ptr<app::Backend> MakeHeadlessBackend(const app::settings::DriveSettings& drive,
                                                  const app::settings::HeadlessSettings& settings,
                                                  bool consoleIsTerminal, ScreenPngWriterLoader loadWriter);

}  // namespace noctivor::backends
