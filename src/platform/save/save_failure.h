// Why a save did not happen, as the save machinery found it; the DOS
// run-time turns it into its own message and the program words it.
#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/services/save_refusal.h"

namespace noctivor::platform::save {

struct SaveFailure {
    int error = 0;            // the errno of the failing call, or one that stands for a refusal below
    bool fileExists = false;  // whether the file to be replaced was there
    std::uint16_t place = 0;  // the failing place of the fatal report
    std::string hostPath;     // the file meant
    std::optional<services::SaveRefusal> refusal;  // the cause, where errno would mislead
};

// The errno given for a file that changed since it was read: DOS reported
// another program's hold on a file as a sharing violation, "Permission denied".
constexpr int kChangedMeanwhile = EBUSY;
// The errno given for a first file that found one already there.
constexpr int kAppearedMeanwhile = EEXIST;

}  // namespace noctivor::platform::save
