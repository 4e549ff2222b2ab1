// The run-time library's rules for reading number and text items from a
// sequential file. They decide how every file reads, also one edited by hand.
#pragma once

#include <string>

#include "shared/byte_string.h"
#include "shared/int16.h"

namespace noctivor::platform::dos {

// Where the bytes come from. Next() gives 0..255, or -1 at the physical end.
class ByteInput {
public:
    virtual ~ByteInput() = default;
    virtual int Next() = 0;
};

class SequentialReader {
public:
    // A counted string holds at most this many bytes; the rest of a longer item is skipped.
    static constexpr std::size_t kMaxStringLength = 32767;

    explicit SequentialReader(ByteInput& input) : input_(input) {}

    // Both fail with "Input past end of file" when nothing but blanks is left;
    // a number outside -32768..32767 fails with "Overflow".
    Int16 ReadNumber();
    ByteString ReadText();

private:
    static constexpr int kEnd = -1;
    int Peek();  // the next byte, NULs dropped, code 26 and the physical end both kEnd
    void Advance() { hasLookahead_ = false; }
    void SkipBlanks();
    void StartItem();  // skips blanks; fails at the end of the file
    void FinishAfterBlankOrQuote();
    void FinishAfterCarriageReturn();

    ByteInput& input_;
    int lookahead_ = 0;
    bool hasLookahead_ = false;
};

// The numeric value of a number item, taken in byte by byte: the longest
// beginning of the item that has the form of a number (optional sign, digits,
// decimal point, digits, exponent with E or D); what follows it is ignored and
// an item with no digits there is 0. The value is rounded to the nearest
// integer, a half to the even one, exactly as the decimal text says: however
// many digits an item has, only a bounded part of them is kept.
class NumberItem {
public:
    void Take(int byte);
    // Fails with "Overflow" outside -32768..32767.
    Int16 Value() const;

private:
    // The digits that decide the value: any number with more than five digits
    // before its point overflows, so these and a note of any non-zero digit
    // dropped after them decide the rounding.
    static constexpr std::size_t kKeptDigits = 16;
    enum class Part { kSign, kInteger, kFraction, kExponentMark, kExponentSign, kExponent, kDone };
    void TakeDigit(int digit, bool beforePoint);

    Part part_ = Part::kSign;
    bool negative_ = false;
    bool anyDigit_ = false;
    std::string significant_;      // digits from the first non-zero one, at most kKeptDigits
    bool droppedNonZero_ = false;  // a non-zero digit beyond those kept
    long long pointPosition_ = 0;  // the value is 0.<significant_> times ten to this power
    bool exponentNegative_ = false;
    long long exponent_ = 0;  // saturates: any exponent this large overflows or gives 0
};

Int16 ParseNumberItem(const std::string& text);

}  // namespace noctivor::platform::dos
