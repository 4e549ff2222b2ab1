// Every service the core uses, bundled. The core sees only these interfaces,
// never which backend provides them.
#pragma once

#include "services/clock.h"
#include "services/console.h"
#include "services/file_service.h"
#include "services/keyboard.h"
#include "services/random_source.h"
#include "services/screen.h"

namespace noctivor::services {

struct Services {
    Screen& screen;
    Keyboard& keyboard;
    FileService& files;
    Clock& clock;
    RandomSource& random;
    Console& console;
};

}  // namespace noctivor::services
