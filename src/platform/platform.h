// Every service the core uses, bundled. The core sees only these interfaces,
// never which backend provides them.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_service.h"
#include "platform/keyboard.h"
#include "platform/random_source.h"
#include "platform/screen.h"

namespace noctivor::platform {

struct Services {
    Screen& screen;
    Keyboard& keyboard;
    FileService& files;
    Clock& clock;
    RandomSource& random;
    Console& console;
};

}  // namespace noctivor::platform
