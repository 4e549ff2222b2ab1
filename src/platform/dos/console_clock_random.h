// What the DOS run-time gave a program besides its files: the console on
// standard output, where the fatal report is printed; the clock, read as the
// time of day; and the random source that RANDOMIZE re-seeds.
#pragma once

#include <cstdint>
#include <random>

#include "platform/services/clock.h"
#include "platform/services/console.h"
#include "platform/services/random_source.h"

namespace noctivor::platform::dos {

// The DOS console as standard output: the report is printed there, and the key
// prompt waits on standard input when both are a terminal.
class StdoutConsole : public services::Console {
public:
    explicit StdoutConsole(bool interactive) : interactive_(interactive) {}
    void ShowReport(const ByteString& text) override;
    bool IsInteractive() override { return interactive_; }
    void AwaitAnyKey() override;

private:
    bool interactive_;
};

// The local time of day, as the PC's clock gave it.
class SystemClock : public services::Clock {
public:
    double SecondsSinceMidnight() override;
};

// A uniform source whose sequence depends only on the last seed, like the
// run-time library's RANDOMIZE; the sequence itself need not match the original.
class SeededRandom : public services::RandomSource {
public:
    void Reseed(std::int32_t seed) override {
        engine_.seed(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
    }
    double Draw() override { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

private:
    std::mt19937_64 engine_{0};
};

}  // namespace noctivor::platform::dos
