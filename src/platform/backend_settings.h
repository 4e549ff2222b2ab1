#pragma once

#include <string>

#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/seeded_random.h"
#include "platform/system_clock.h"

namespace noctivor::platform {

struct BackendSettings {
    Environment environment;
    std::string driveC;  // the host directory standing for drive C:
};

// The services that are the same whichever display shows the run.
struct CommonServices {
    explicit CommonServices(const BackendSettings& settings) : files(DriveMap(settings.driveC)) {}
    DosFiles files;
    SystemClock clock;
    SeededRandom random;
};

}  // namespace noctivor::platform
