// The entry of the screenshots module (the shared object the program loads
// when NOCTIVOR_SCREENSHOTS asks for pictures).
#include "backends/headless/png_writer.h"
#include "platform/host/process/module_version_note.h"

#ifndef NOCTIVOR_VERSION
#error "NOCTIVOR_VERSION comes from the project version in CMakeLists.txt"
#endif

NOCTIVOR_MODULE_VERSION_NOTE(NOCTIVOR_VERSION);

extern "C" void noctivor_write_screen_png(const char* path, const noctivor::platform::pc::VgaScreen& screen,
                                          std::string& problem) {
    problem = noctivor::backends::headless::WriteScreenPng(path, screen);
}
