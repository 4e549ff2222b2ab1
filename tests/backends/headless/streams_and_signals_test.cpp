// Whole headless runs started the ways a careless parent starts a program:
// standard streams closed, signals ignored, a fatal signal sent, and a run left
// waiting for a key, which must sleep rather than poll.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/process_wait.h"
#include "support/program_driver.h"
#include "support/test_support.h"

namespace noctivor {
namespace {

using namespace std::chrono_literals;
using testing::ExitCode;
using testing::IgnoredMeanwhile;
using testing::ReadFileBytes;
using testing::WaitWithin;

const std::string kStoredFile = testing::PasswordFileBytes("ABC", 5);

class StreamsAndSignalsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::WriteFileBytes(PasswordPath(), kStoredFile); }
    std::string PasswordPath() const { return drive.File("DUSKVEIL.CFG"); }
    // The password the file holds now, read as the tool reads it.
    std::string StoredPassword() const { return testing::StoredPasswordIn(drive.path().string()); }
    std::map<std::string, std::string> Environment() const {
        return {{"NOCTIVOR_DISPLAY", "headless"}, {"NOCTIVOR_DRIVE_C", drive.path().string()}};
    }

    // Starts the program with the standard streams in `closed` closed, the
    // others on /dev/null but standard input, which is `keys` when given.
    pid_t Start(std::initializer_list<int> closed, int keys = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int fd = 0; fd <= 2; ++fd) {
            if (std::find(closed.begin(), closed.end(), fd) != closed.end()) {
                posix_spawn_file_actions_addclose(&actions, fd);
            } else if (fd == 0 && keys >= 0) {
                posix_spawn_file_actions_adddup2(&actions, keys, 0);
            } else {
                posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
            }
        }
        const pid_t pid = testing::Spawn(Environment(), actions);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // A pipe whose reading end the program gets; the test holds the writing end.
    void OpenKeys() { ASSERT_EQ(pipe2(keys_, O_CLOEXEC), 0); }
    // A run that ends before it reads (the fatal report at start) may have
    // closed the pipe already: EPIPE then, which is no fault of the run.
    void TypeKeys(const std::string& bytes) {
        const ssize_t written = write(keys_[1], bytes.data(), bytes.size());
        if (written < 0 && errno == EPIPE) return;
        ASSERT_EQ(written, static_cast<ssize_t>(bytes.size()));
    }
    void TearDown() override {
        for (int fd : keys_) {
            if (fd >= 0) close(fd);
        }
    }

    testing::TempDir drive;
    int keys_[2] = {-1, -1};
};

TEST_F(StreamsAndSignalsTest, ClosedStandardStreamsEndTheRunTruthfully) {
    struct Case {
        const char* what;
        std::initializer_list<int> closed;
        std::string keys;  // typed, then the input ends; "-": standard input is closed
        bool removeFile;
        int status;
        std::string stored;
    };
    const Case cases[] = {
        {"standard input closed: the input has ended", {0}, "-", false, 3, kStoredFile},
        {"every stream closed", {0, 1, 2}, "-", false, 3, kStoredFile},
        {"standard output closed, the change saved", {1}, "ABCNEW\r", false, 0, ""},
        {"standard output and error closed, the fatal report", {1, 2}, "ABC", true, 1, ""},
        {"standard error closed, the keys run out", {2}, "AB", false, 3, kStoredFile},
    };
    for (const Case& c : cases) {
        testing::WriteFileBytes(PasswordPath(), kStoredFile);
        if (c.removeFile) std::filesystem::remove(PasswordPath());
        pid_t pid;
        if (c.keys == "-") {
            pid = Start(c.closed);
        } else {
            OpenKeys();
            pid = Start(c.closed, keys_[0]);
            close(keys_[0]);
            keys_[0] = -1;
            TypeKeys(c.keys);
            close(keys_[1]);
            keys_[1] = -1;
        }
        const auto status = WaitWithin(pid, 10s);
        ASSERT_TRUE(status.has_value()) << c.what << ": the run did not end";
        EXPECT_EQ(ExitCode(*status), c.status) << c.what;
        if (c.removeFile) {
            EXPECT_FALSE(std::filesystem::exists(PasswordPath())) << c.what;
        } else if (c.status == 0) {
            EXPECT_EQ(StoredPassword(), "NEW") << c.what;
        } else {
            EXPECT_EQ(ReadFileBytes(PasswordPath()), c.stored) << c.what;
        }
        // Nothing was written into the drive's directory by a stream's number.
        for (const auto& entry : std::filesystem::directory_iterator(drive.path())) {
            EXPECT_EQ(entry.path().filename(), "DUSKVEIL.CFG") << c.what;
        }
    }
}

TEST_F(StreamsAndSignalsTest, SignalsTheParentIgnoredStayIgnored) {
    for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGQUIT}) {
        OpenKeys();
        pid_t pid;
        {
            IgnoredMeanwhile ignored(signal);
            pid = Start({}, keys_[0]);
        }
        close(keys_[0]);
        keys_[0] = -1;
        TypeKeys("AB");
        ASSERT_TRUE(testing::WaitUntilAsleepInPoll(pid, 10s))
            << strsignal(signal) << ": the run never waited for a key";
        kill(pid, signal);
        // An ignored signal is dropped as it is sent; one the run caught would
        // stay pending until it woke the run, which would then end.
        EXPECT_TRUE(testing::WaitUntilAsleepInPoll(pid, 10s)) << strsignal(signal) << " woke the run";
        EXPECT_FALSE(WaitWithin(pid, 1ms, true).has_value()) << strsignal(signal) << " ended the run";
        // The run goes on: the last key and a new password are taken and saved.
        TypeKeys("CNEW\r");
        const auto status = WaitWithin(pid, 10s);
        ASSERT_TRUE(status.has_value()) << strsignal(signal);
        EXPECT_EQ(ExitCode(*status), 0) << strsignal(signal);
        EXPECT_EQ(StoredPassword(), "NEW") << strsignal(signal);
        close(keys_[1]);
        keys_[1] = -1;
        testing::WriteFileBytes(PasswordPath(), kStoredFile);
    }
}

TEST_F(StreamsAndSignalsTest, AFatalSignalEndsTheRunWithItsOwnCause) {
    for (int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPROF}) {
        OpenKeys();
        const pid_t pid = Start({}, keys_[0]);
        close(keys_[0]);
        keys_[0] = -1;
        TypeKeys("AB");
        ASSERT_TRUE(testing::WaitUntilAsleepInPoll(pid, 10s))
            << strsignal(signal) << ": the run never waited for a key";
        kill(pid, signal);
        const auto status = WaitWithin(pid, 10s);
        ASSERT_TRUE(status.has_value()) << strsignal(signal);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal)
            << strsignal(signal) << ": ended with " << ExitCode(*status);
        EXPECT_EQ(ReadFileBytes(PasswordPath()), kStoredFile) << strsignal(signal);
        close(keys_[1]);
        keys_[1] = -1;
    }
}

TEST_F(StreamsAndSignalsTest, AWaitForAKeySleepsUntilTheKeyComes) {
    OpenKeys();
    const pid_t pid = Start({}, keys_[0]);
    close(keys_[0]);
    keys_[0] = -1;
    TypeKeys("A");
    ASSERT_TRUE(testing::WaitUntilAsleepInPoll(pid, 10s)) << "the run never waited for a key";
    const long before = testing::VoluntarySwitches(pid);
    std::this_thread::sleep_for(1s);
    const long after = testing::VoluntarySwitches(pid);
    ASSERT_GE(before, 0);
    // A wait that timed out every few milliseconds would wake dozens of times.
    EXPECT_LE(after - before, 2) << "wake-ups in a second with no key";
    TypeKeys("BCNEW\r");
    const auto status = WaitWithin(pid, 10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ExitCode(*status), 0);
}

}  // namespace
}  // namespace noctivor
