// What the terminal can draw, asked once at the start: the queries, the pure
// reader of their answers, and the short wait for them. Answers are never
// keys: the reader takes them out of the input for the whole run, so one that
// comes late or in pieces is still recognised.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace noctivor::backends::terminal::device {

class TerminalDevice;

// No screen is this many pixels wide or high: a size beyond it, from the
// driver or an answer, is a terminal's error (or a hostile one) and counts as
// no size at all, since pictures are made at the size it gives.
inline constexpr int kLargestPixelSide = 16384;

struct TerminalAbilities {
    bool answeredDeviceAttributes = false;  // the primary device attributes, which every terminal answers
    bool sixel = false;                     // parameter 4 of those attributes
    int colourRegisters = -1;               // the sixel colour registers; -1 when not said
    bool kittyGraphics = false;             // the kitty graphics query answered OK
    int pixelWidth = 0, pixelHeight = 0;    // the text area in pixels; 0 when not said or not believable

    friend bool operator==(const TerminalAbilities&, const TerminalAbilities&) = default;
};

// The kitty graphics query, the number of sixel colour registers (XTSMGRAPHICS)
// and the text area's size in pixels, then the primary device attributes: a
// terminal answers in order, so its answer to the last ends the wait.
std::string_view AbilityQueries();

// Splits terminal input into answers and keys. Bytes that may begin an answer
// are held until the answer is complete or the bytes turn out to be keys.
class AnswerReader {
public:
    // Appends to `keys`, in order, every byte fed that is not part of an answer.
    void Feed(std::string_view bytes, std::string& keys);
    // Bytes held that could still begin an answer.
    bool HoldsPartial() const { return !held_.empty(); }
    // The queries were sent (SendQueries) and the last answer has not come.
    void Asked() { asked_ = true; }
    bool AwaitsAnswers() const { return asked_ && !abilities_.answeredDeviceAttributes; }
    // Held bytes that only an answer begins with (ESC [ ?, ESC _ G, ESC [ 4 ;),
    // never a key's sequence, which an Escape typed alone may be.
    bool HoldsAnswerBeginning() const;
    // Nothing completed the held bytes in time: they are keys after all.
    void Release(std::string& keys);
    const TerminalAbilities& abilities() const { return abilities_; }

private:
    void Step(char byte, std::string& keys);
    void Take(const std::string& answer);

    std::string held_;
    bool asked_ = false;
    TerminalAbilities abilities_;
};

// How long a terminal is given to answer, from the moment it was asked.
inline constexpr std::chrono::milliseconds kAnswerPatience{200};

// Sends the queries; the answers are read later (AwaitAnswers), so that the
// run's set-up goes on while they travel. The moment the wait for them ends.
std::chrono::steady_clock::time_point SendQueries(TerminalDevice& device, AnswerReader& reader,
                                                  std::chrono::milliseconds patience = kAnswerPatience);
// Reads the answers until the device attributes come, a stop signal comes, or
// `giveUp` has passed (at once when it has). Keys typed meanwhile are
// appended to `keys`, in order.
void AwaitAnswers(TerminalDevice& device, AnswerReader& reader, std::string& keys,
                  std::chrono::steady_clock::time_point giveUp);

}  // namespace noctivor::backends::terminal::device
