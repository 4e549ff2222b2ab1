// What a call into a service ends with: returning, or the fatal report.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/services/run_end.h"

namespace noctivor::testing {

inline std::optional<platform::services::FatalError> FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::services::FatalError& failure) {
        return failure;
    }
    return std::nullopt;
}

// The fatal report's message, or "(returned)" when the call came back.
inline std::string MessageOf(const std::function<void()>& call) {
    const auto failure = FailureOf(call);
    return failure ? failure->message : std::string("(returned)");
}

}  // namespace noctivor::testing
