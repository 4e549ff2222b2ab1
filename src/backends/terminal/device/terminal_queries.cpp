#include "backends/terminal/device/terminal_queries.h"

#include <poll.h>

#include <vector>

#include "backends/terminal/device/terminal_device.h"
#include "platform/host/process/stop_signals.h"

namespace noctivor::backends::terminal::device {
namespace {

constexpr char kEscape = '\x1b';
// No answer asked for is longer; a longer run of bytes is keys.
constexpr std::size_t kLongestCsiAnswer = 64;
constexpr std::size_t kLongestKittyAnswer = 512;

enum class Match { kPrefix, kAnswer, kNone };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `ESC [ ? Ps;...;Ps c` (device attributes) or `... S` (graphics attributes).
Match MatchPrivateCsi(std::string_view s) {
    for (std::size_t i = 3; i < s.size(); ++i) {
        const char c = s[i];
        if (IsDigit(c) || c == ';') continue;
        return i + 1 == s.size() && (c == 'c' || c == 'S') ? Match::kAnswer : Match::kNone;
    }
    return s.size() < kLongestCsiAnswer ? Match::kPrefix : Match::kNone;
}

// `ESC [ 4 ; height ; width t`: the text area in pixels.
Match MatchPixelSize(std::string_view s) {
    if (s.size() >= 4 && s[3] != ';') return Match::kNone;
    int fields = 1;
    bool digits = false;
    for (std::size_t i = 4; i < s.size(); ++i) {
        const char c = s[i];
        if (IsDigit(c)) {
            digits = true;
        } else if (c == ';' && digits && fields == 1) {
            ++fields;
            digits = false;
        } else {
            return i + 1 == s.size() && c == 't' && digits && fields == 2 ? Match::kAnswer : Match::kNone;
        }
    }
    return s.size() < kLongestCsiAnswer ? Match::kPrefix : Match::kNone;
}

// `ESC _ G ... ESC \`: an answer of the kitty graphics protocol.
Match MatchKitty(std::string_view s) {
    if (s.size() >= 3 && s[2] != 'G') return Match::kNone;
    if (s.size() >= 5 && s[s.size() - 2] == kEscape && s.back() == '\\') return Match::kAnswer;
    if (s.size() >= 4 && s.back() == '\a') return Match::kAnswer;
    return s.size() < kLongestKittyAnswer ? Match::kPrefix : Match::kNone;
}

Match Classify(std::string_view s) {
    if (s.size() < 2) return Match::kPrefix;
    if (s[1] == '[') {
        if (s.size() == 2) return Match::kPrefix;
        if (s[2] == '?') return MatchPrivateCsi(s);
        if (s[2] == '4') return MatchPixelSize(s);
        return Match::kNone;
    }
    if (s[1] == '_') return MatchKitty(s);
    return Match::kNone;
}

// The numbers of "N;N;...", empty fields as 0.
std::vector<int> Numbers(std::string_view fields) {
    std::vector<int> numbers{0};
    for (char c : fields) {
        if (c == ';') {
            numbers.push_back(0);
        } else if (numbers.back() < 100000) {
            numbers.back() = numbers.back() * 10 + (c - '0');
        }
    }
    return numbers;
}

}  // namespace

std::string_view AbilityQueries() {
    return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
           "\x1b[?1;1;0S"
           "\x1b[14t"
           "\x1b[c";
}

void AnswerReader::Feed(std::string_view bytes, std::string& keys) {
    for (char byte : bytes) Step(byte, keys);
}

void AnswerReader::Step(char byte, std::string& keys) {
    if (held_.empty() && byte != kEscape) {
        keys += byte;
        return;
    }
    held_ += byte;
    switch (Classify(held_)) {
        case Match::kPrefix:
            return;
        case Match::kAnswer:
            Take(held_);
            held_.clear();
            return;
        case Match::kNone: {
            // Not an answer: the first byte is a key, and what follows may
            // still begin one.
            const std::string rest = held_.substr(1);
            keys += held_[0];
            held_.clear();
            for (char next : rest) Step(next, keys);
            return;
        }
    }
}

bool AnswerReader::HoldsAnswerBeginning() const {
    const std::string_view held(held_);
    return held.substr(0, 3) == "\x1b[?" || held.substr(0, 3) == "\x1b_G" || held.substr(0, 4) == "\x1b[4;";
}

void AnswerReader::Release(std::string& keys) {
    keys += held_;
    held_.clear();
}

void AnswerReader::Take(const std::string& answer) {
    if (answer[1] == '_') {
        // Only the answer to this program's own query, and only an OK.
        const std::string_view body(answer);
        if (body.find("i=31") != std::string_view::npos && body.find(";OK") != std::string_view::npos) {
            abilities_.kittyGraphics = true;
        }
        return;
    }
    const char final = answer.back();
    if (answer[2] == '4') {
        const std::vector<int> numbers = Numbers(std::string_view(answer).substr(2, answer.size() - 3));
        if (numbers[1] <= kLargestPixelSide && numbers[2] <= kLargestPixelSide) {
            abilities_.pixelHeight = numbers[1];
            abilities_.pixelWidth = numbers[2];
        }
        return;
    }
    const std::vector<int> numbers = Numbers(std::string_view(answer).substr(3, answer.size() - 4));
    if (final == 'c') {
        abilities_.answeredDeviceAttributes = true;
        for (std::size_t i = 1; i < numbers.size(); ++i) {
            if (numbers[i] == 4) abilities_.sixel = true;
        }
    } else if (numbers.size() >= 3 && numbers[0] == 1 && numbers[1] == 0) {
        abilities_.colourRegisters = numbers[2];
    }
}

std::chrono::steady_clock::time_point SendQueries(TerminalDevice& device, AnswerReader& reader,
                                                  std::chrono::milliseconds patience) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    device.Write(AbilityQueries());
    reader.Asked();
    return giveUp;
}

void AwaitAnswers(TerminalDevice& device, AnswerReader& reader, std::string& keys,
                  std::chrono::steady_clock::time_point giveUp) {
    using Clock = std::chrono::steady_clock;
    while (!reader.abilities().answeredDeviceAttributes && !platform::host::process::StopSignals::Pending()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUp - Clock::now()).count();
        if (left <= 0) break;
        pollfd waits[2] = {{device.inFd(), POLLIN, 0},
                           {platform::host::process::StopSignals::WakeDescriptor(), POLLIN, 0}};
        const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
        if (poll(waits, count, static_cast<int>(left)) <= 0) continue;
        // Woken for a signal that does not end the run (SIGCONT): its flag stays for the keyboard.
        if (count == 2 && waits[1].revents != 0 && !platform::host::process::StopSignals::Pending()) {
            platform::host::process::StopSignals::DrainWake();
        }
        if (waits[0].revents == 0) continue;
        char buffer[256];
        const int n = device.Read(buffer, sizeof buffer);
        if (n < 0) break;  // the input has ended: the keyboard will say so
        reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), keys);
    }
}

}  // namespace noctivor::backends::terminal::device
