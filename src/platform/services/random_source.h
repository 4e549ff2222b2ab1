#pragma once

#include <cstdint>

namespace noctivor::platform::services {

// A uniform random source that can be re-seeded.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void Reseed(std::int32_t seed) = 0;
    // A draw u with 0 <= u < 1.
    virtual double Draw() = 0;
};

}  // namespace noctivor::platform::services
