// The DOS run-time's console, clock and random source on the host: the report
// reaches standard output byte for byte, the clock reads the local time of day
// in hundredths, and the random sequence depends only on the last seed.
#include "platform/dos/console_clock_random.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace noctivor::platform::dos {
namespace {

std::vector<double> Draws(SeededRandom& random, int count) {
    std::vector<double> draws;
    for (int i = 0; i < count; ++i) draws.push_back(random.Draw());
    return draws;
}

TEST(SeededRandom, TheSequenceDependsOnlyOnTheLastSeed) {
    const std::int32_t seeds[] = {
        0, 1, -1, 65535, 43200, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    std::vector<std::vector<double>> sequences;
    for (const std::int32_t seed : seeds) {
        SeededRandom first;
        first.Reseed(seed);
        const std::vector<double> sequence = Draws(first, 200);
        for (const double u : sequence) {
            ASSERT_GE(u, 0.0) << "seed " << seed;
            ASSERT_LT(u, 1.0) << "seed " << seed;
        }
        // Another source, re-seeded after draws and seeds of its own, repeats it.
        SeededRandom second;
        second.Reseed(seed ^ 0x5a5a);
        Draws(second, 37);
        second.Reseed(seed);
        EXPECT_EQ(Draws(second, 200), sequence) << "seed " << seed;
        for (const auto& other : sequences) EXPECT_NE(other, sequence) << "seed " << seed << " repeats another";
        sequences.push_back(sequence);
    }
}

// TZ set for one test and put back after it.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(SystemClock, ReadsTheLocalTimeOfDayInHundredths) {
    // Three and a half hours east of UTC: a clock that read UTC, or dropped
    // the half hour, would be hours off.
    const TimeZone zone("NOC-3:30");
    constexpr long kOffset = 3 * 3600 + 30 * 60;
    SystemClock clock;
    // The clock the reading takes: time() reads a coarser one, which can be a
    // tick behind it across a second's end.
    const auto now = [] {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        return tv.tv_sec;
    };
    const std::time_t before = now();
    const double reading = clock.SecondsSinceMidnight();
    const std::time_t after = now();
    ASSERT_GE(reading, 0.0);
    ASSERT_LT(reading, 86400.0);
    EXPECT_NEAR(reading * 100, std::round(reading * 100), 1e-6) << "not in hundredths: " << reading;
    const long whole = static_cast<long>(reading);
    const long first = (before + kOffset) % 86400, last = (after + kOffset) % 86400;
    EXPECT_TRUE(whole == first || whole == last) << reading << " is not the time of day " << first;
}

TEST(StdoutConsole, PrintsTheReportOnStandardOutputByteForByte) {
    testing::TempDir dir;
    const std::string captured = dir.File("stdout");
    const ByteString report = ByteString("\nIllegal function call in module NOCTIVOR at address 0001:0002\n") +
                              ByteString("\x00\xff\xb0 \r", 5);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    dup2(file, STDOUT_FILENO);
    close(file);
    StdoutConsole(false).ShowReport(report);
    // Nothing is left in a buffer: the report is out before the display is restored.
    const std::string written = testing::ReadFileBytes(captured);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(written, report);
}

}  // namespace
}  // namespace noctivor::platform::dos
