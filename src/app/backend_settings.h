#pragma once

#include <string>

#include "app/display_choice.h"
#include "app/environment.h"
#include "app/file_question.h"
#include "platform/dos/console_clock_random.h"
#include "platform/dos/dos_files.h"

namespace noctivor::app {

struct BackendSettings {
    Environment environment;
    std::string driveC;                             // the host directory standing for drive C:
    DisplayChoice display;                          // decided once, before any backend starts
    std::string namedPasswordFile;                  // the spelling of DUSKVEIL.CFG that PATH named, or ""
    DriveOrigin driveOrigin = DriveOrigin::kGiven;  // remembered or chosen, for the title and the note
};

// The services that are the same whichever display shows the run.
struct CommonServices {
    explicit CommonServices(const BackendSettings& settings)
        : files(platform::dos::DriveMap(settings.driveC, settings.namedPasswordFile)) {}
    platform::dos::DosFiles files;
    platform::dos::SystemClock clock;
    platform::dos::SeededRandom random;
};

}  // namespace noctivor::app
