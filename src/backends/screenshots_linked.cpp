// Windows has no modules to load: the headless screenshots' PNG writer is
// linked into the program.
#include "backends/screenshots_module_loader.h"

namespace noctivor::backends {
namespace {

void WriteLinkedScreenPng(const char* path, const platform::pc::VgaScreen& screen, std::string& problem) {
    problem = headless::WriteScreenPng(path, screen);
}

}  // namespace

headless::ScreenPngWriter LoadScreenPngWriter(std::string&) { return WriteLinkedScreenPng; }

}  // namespace noctivor::backends
