#include "backends/screenshots_module_loader.h"

#include <dlfcn.h>

#include "backends/program_module.h"

namespace noctivor::backends {

headless::ScreenPngWriter LoadScreenPngWriter(std::string& problem) {
    std::string problems;
    void* module = LoadProgramModule(NOCTIVOR_SCREENSHOTS_MODULE_FILE, {kScreenPngEntry}, problems);
    if (module == nullptr) {
        problem = "the screenshots' module cannot be loaded (" + problems + ")";
        return nullptr;
    }
    return reinterpret_cast<headless::ScreenPngWriter>(dlsym(module, kScreenPngEntry));
}

}  // namespace noctivor::backends
