// Reads and writes that a stop signal ends: a read held up by a signal that
// is not a stop goes on and gets its bytes; one held up by SIGTERM ends the
// run (status 4) instead of waiting on. Each case runs in a child process, as
// a stop signal stays pending for the rest of the process.
#include "platform/host/files/stopping_io.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/host/process/stop_signals.h"
#include "platform/services/run_end.h"
#include "support/child_process.h"
#include "support/process_wait.h"

namespace noctivor::platform::host::files {
namespace {

volatile sig_atomic_t g_otherSignals = 0;
extern "C" void CountSignal(int) { g_otherSignals = g_otherSignals + 1; }

// Blocks reading an empty pipe while another thread, once the read sleeps,
// sends `signal` to this thread and, once the read has ended or sleeps again
// after the signal's handler, writes a byte: what the read ended with.
std::string ReadWhileSignalled(int signal) {
    using namespace std::chrono_literals;
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pthread_t reader = pthread_self();
    const std::string readerTask = "/proc/self/task/" + std::to_string(gettid());
    std::atomic<bool> readEnded = false;
    std::thread other([&] {
        testing::WaitUntilAsleepIn(readerTask, "pipe_read", 10s);
        pthread_kill(reader, signal);
        testing::WaitUntil([&] { return readEnded || g_otherSignals > 0; }, 10s);
        if (!readEnded) testing::WaitUntilAsleepIn(readerTask, "pipe_read", 10s);
        [[maybe_unused]] const ssize_t n = write(channel[1], "x", 1);
    });
    std::string result;
    try {
        char byte = 0;
        const ssize_t n = ReadUnlessStopped(channel[0], &byte, 1);
        result = n == 1 ? std::string("read ") + byte : "returned " + std::to_string(n);
    } catch (const platform::services::RunEnded& ended) {
        result = "ended with " + std::to_string(static_cast<int>(ended.status));
    }
    readEnded = true;
    other.join();
    return result;
}

TEST(StoppingIo, GoesOnAfterASignalThatIsNotAStop) {
    const auto result = testing::RunInChild(
        [] {
            struct sigaction action {};
            action.sa_handler = CountSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = 0;  // no SA_RESTART: the read fails with EINTR
            return sigaction(SIGUSR1, &action, nullptr) == 0;
        },
        [] {
            const std::string read = ReadWhileSignalled(SIGUSR1);
            return read + ", signals " + std::to_string(g_otherSignals);
        });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "read x, signals 1");
}

TEST(StoppingIo, EndsTheRunAtAStopSignal) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const auto result = testing::RunInChild(
            [] {
                process::StopSignals::Install();
                return true;
            },
            [signal] { return ReadWhileSignalled(signal); });
        ASSERT_TRUE(result.has_value()) << strsignal(signal);
        EXPECT_EQ(*result, "ended with 4") << strsignal(signal);
    }
}

}  // namespace
}  // namespace noctivor::platform::host::files
