#pragma once

#include <random>

#include "platform/services/random_source.h"

namespace noctivor::platform::dos {

// A uniform source whose sequence depends only on the last seed, like the
// run-time library's RANDOMIZE; the sequence itself need not match the original.
class SeededRandom : public services::RandomSource {
public:
    void Reseed(std::int32_t seed) override { engine_.seed(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed))); }
    double Draw() override { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

private:
    std::mt19937_64 engine_{0};
};

}  // namespace noctivor::platform::dos
