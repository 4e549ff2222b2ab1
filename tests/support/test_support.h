// Fakes of the platform services and helpers for whole runs of the program.
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/services/clock.h"
#include "platform/services/console.h"
#include "platform/services/keyboard.h"
#include "platform/services/random_source.h"
#include "platform/services/run_end.h"
#include "shared/byte_string.h"
#include "shared/permutation_text.h"

namespace noctivor::testing {

// A fresh directory removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The names of the entries of a directory, in order.
std::set<std::string> DirectoryEntries(const std::filesystem::path& directory);

// The shipped PermutationText, parsed.
const PermutationText& DefaultPermutation();

// A clock that stands still at a chosen time.
class FixedClock : public platform::services::Clock {
public:
    explicit FixedClock(double at = 43200.0) : seconds(at) {}
    double SecondsSinceMidnight() override { return seconds; }
    double seconds;
};

// Draws from a script; once it runs out, from a fixed fallback. Records re-seeds.
class ScriptedRandom : public platform::services::RandomSource {
public:
    void Reseed(std::int32_t seed) override { seeds.push_back(seed); }
    double Draw() override {
        ++draws;
        if (script.empty()) {
            const double u = fallback;
            // A stepping fallback lets loops that draw until a value changes move on.
            fallback += fallbackStep;
            fallback -= static_cast<double>(static_cast<int>(fallback));
            return u;
        }
        const double u = script.front();
        script.pop_front();
        return u;
    }
    // The draw that makes RandomBetween(hi, lo) give `value`.
    static double For(int value, int hi, int lo) { return (value - lo + 0.5) / (hi - lo + 1); }

    std::deque<double> script;
    double fallback = 0.5;
    double fallbackStep = 0.0;  // added to the fallback after each use (modulo 1) when non-zero
    std::vector<std::int32_t> seeds;
    int draws = 0;
};

// Keys from a list; when it runs out the run ends as headless input does.
class ScriptedKeyboard : public platform::services::Keyboard {
public:
    ByteString Poll() override {
        ++polls;
        if (keys.empty()) platform::services::EndRun(platform::services::ExitStatus::kInputEnded);
        ByteString key = keys.front();
        keys.pop_front();
        return key;
    }
    void Type(const std::string& text) {
        for (char c : text) keys.push_back(ByteString(1, c));
    }
    std::deque<ByteString> keys;
    int polls = 0;
};

class RecordingConsole : public platform::services::Console {
public:
    void ShowReport(const ByteString& text) override { shown += text; }
    bool IsInteractive() override { return interactive; }
    void AwaitAnyKey() override { ++keyWaits; }
    std::string shown;
    bool interactive = false;
    int keyWaits = 0;
};

// A finished run of the real program.
struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with extra environment variables (the rest cleared but PATH
// and HOME), `input` as its standard input and the given arguments; `binary`
// names a copy of it. A program that ends before it has read all of `input`
// is no failure.
ProgramResult RunProgram(const std::map<std::string, std::string>& environment, const std::string& input,
                         const std::vector<std::string>& arguments = {}, const std::string& binary = NOCTIVOR_BINARY);

// The bytes of a password file the program writes for `password` with key row index b.
std::string PasswordFileBytes(const std::string& password, int rowIndex);

// The password the file in `driveC` holds now, read as the tool reads it.
ByteString StoredPasswordIn(const std::string& driveC, const PermutationText& permutation = DefaultPermutation());

}  // namespace noctivor::testing
