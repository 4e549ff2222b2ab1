// Whole runs under a low limit of open files (ulimit -n), from one the run
// cannot even start its load with to one it has room under (how many the
// test's own process leaves open to it varies): at each limit the
// file is left whole (the old one or the new one), and a run that fails names
// the real cause, too many open files, never a change by someone else or a
// file that came into being.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace noctivor::testing {
namespace {

constexpr const char* kPrlimit = "/usr/bin/prlimit";
const std::string kStored = PasswordFileBytes("ABC", 5);

// The run with at most `limit` descriptors open.
ProgramResult RunWithLimit(int limit, const std::string& keys, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--nofile=" + std::to_string(limit), NOCTIVOR_BINARY});
    return RunProgram({{"NOCTIVOR_DISPLAY", "headless"}}, keys, arguments, kPrlimit);
}

// The dynamic loader itself found no descriptor for a library, so the program
// never ran; or, under the sanitizers, UBSan's check of a vtable found none
// for the pipe it probes memory with, and took the object for a bad one.
bool NeverRan(const ProgramResult& result) {
    return (result.status == 127 && result.err.find("error while loading shared libraries") != std::string::npos) ||
           result.err.find("note: object has invalid vptr") != std::string::npos;
}

// The wrong causes a failing descriptor used to be taken for.
void ExpectTheRealCause(const ProgramResult& result, const std::string& what) {
    EXPECT_EQ(result.err.find("changed by someone else"), std::string::npos) << what << ": " << result.err;
    EXPECT_EQ(result.err.find("came into being"), std::string::npos) << what << ": " << result.err;
    if (result.status == 0) return;
    EXPECT_EQ(result.status, 1) << what << ": " << result.err;
    EXPECT_NE(result.err.find("Too many open files; this run may open no more files (ulimit -n raises the limit)"),
              std::string::npos)
        << what << ": " << result.err;
}

TEST(OpenFileLimitRunTest, AChangeUnderEveryLowLimitNamesTheCauseAndKeepsTheFileWhole) {
    if (!std::filesystem::exists(kPrlimit)) GTEST_SKIP() << "prlimit is missing";
    bool failed = false, saved = false;
    for (int limit = 4; limit <= 64 && !saved; ++limit) {
        TempDir drive;
        WriteFileBytes(drive.File("DUSKVEIL.CFG"), kStored);
        const ProgramResult result = RunWithLimit(limit, "ABCNEW\r", {"-C", drive.path().string()});
        if (NeverRan(result)) continue;
        const std::string what = "ulimit -n " + std::to_string(limit);
        ExpectTheRealCause(result, what);
        const std::string after = ReadFileBytes(drive.File("DUSKVEIL.CFG"));
        if (result.status == 0) {
            EXPECT_EQ(StoredPasswordIn(drive.path().string()), ByteString("NEW")) << what;
            saved = true;
        } else {
            EXPECT_EQ(after, kStored) << what;
            failed = true;
        }
    }
    EXPECT_TRUE(failed) << "no limit was low enough to fail";
    EXPECT_TRUE(saved) << "no limit left room for the change";
}

TEST(OpenFileLimitRunTest, AFirstFileUnderEveryLowLimitNamesTheCause) {
    if (!std::filesystem::exists(kPrlimit)) GTEST_SKIP() << "prlimit is missing";
    bool saved = false;
    for (int limit = 4; limit <= 64 && !saved; ++limit) {
        TempDir drive;
        const ProgramResult result = RunWithLimit(limit, "NEW\r", {"--create", "-C", drive.path().string()});
        if (NeverRan(result)) continue;
        const std::string what = "ulimit -n " + std::to_string(limit);
        ExpectTheRealCause(result, what);
        saved = result.status == 0;
        if (!saved) {
            EXPECT_FALSE(std::filesystem::exists(drive.File("DUSKVEIL.CFG"))) << what;
        }
    }
    EXPECT_TRUE(saved) << "no limit left room for the first file";
}

}  // namespace
}  // namespace noctivor::testing
