#pragma once

#include <string>

#include "dos/dos_files.h"
#include "dos/seeded_random.h"
#include "dos/system_clock.h"
#include "platform/environment.h"

namespace noctivor::platform {

struct BackendSettings {
    Environment environment;
    std::string driveC;  // the host directory standing for drive C:
};

// The services that are the same whichever display shows the run.
struct CommonServices {
    explicit CommonServices(const BackendSettings& settings) : files(dos::DriveMap(settings.driveC)) {}
    dos::DosFiles files;
    dos::SystemClock clock;
    dos::SeededRandom random;
};

}  // namespace noctivor::platform
