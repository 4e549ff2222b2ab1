// The run-time library's rules for reading number and text items from a
// sequential file. They decide how every file reads, also one edited by hand.
#pragma once

#include <string>

#include "shared/byte_string.h"
#include "shared/int16.h"

namespace noctivor::platform {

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
    int Peek();        // the next byte, NULs dropped, code 26 and the physical end both kEnd
    void Advance() { hasLookahead_ = false; }
    void SkipBlanks();
    void StartItem();  // skips blanks; fails at the end of the file
    void FinishAfterBlankOrQuote();
    void FinishAfterCarriageReturn();

    ByteInput& input_;
    int lookahead_ = 0;
    bool hasLookahead_ = false;
};

// The numeric value of an item's text: optional sign, digits, decimal point,
// exponent; what follows the number is ignored and text that is no number is 0.
// Rounded to the nearest integer, a half to the even one. Fails with "Overflow".
Int16 ParseNumberItem(const std::string& text);

}  // namespace noctivor::platform
