// Every service the core uses, bundled. The core sees only these interfaces,
// never which backend provides them.
#pragma once

#include "platform/services/clock.h"
#include "platform/services/console.h"
#include "platform/services/file_service.h"
#include "platform/services/keyboard.h"
#include "platform/services/random_source.h"
#include "platform/services/screen.h"

namespace noctivor::platform::services {

struct Services {
    Screen& screen;
    Keyboard& keyboard;
    FileService& files;
    Clock& clock;
    RandomSource& random;
    Console& console;
};

}  // namespace noctivor::platform::services
