#include "platform/dos/sequential_reader.h"

#include <algorithm>

#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"

namespace noctivor::platform::dos {
namespace {

constexpr int kBlank = 32;
constexpr int kComma = ',';
constexpr int kQuote = '"';
constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr int kTab = 9;
constexpr int kEndOfFileMark = 26;
constexpr long long kExponentLimit = 1000000000;

bool IsDigit(int byte) { return byte >= '0' && byte <= '9'; }
bool IsExponentMark(int byte) { return byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd'; }

}  // namespace

int SequentialReader::Peek() {
    while (!hasLookahead_) {
        const int byte = input_.Next();
        if (byte == 0) continue;  // NUL bytes are dropped wherever they stand
        lookahead_ = (byte == kEndOfFileMark) ? kEnd : byte;
        hasLookahead_ = true;
    }
    return lookahead_;
}

void SequentialReader::SkipBlanks() {
    while (Peek() == kBlank) Advance();
}

void SequentialReader::StartItem() {
    SkipBlanks();
    if (Peek() == kEnd) services::Fail("Input past end of file", services::kPlaceRead);
}

void SequentialReader::FinishAfterCarriageReturn() {
    Advance();  // the CR
    if (Peek() == kLineFeed) Advance();
}

void SequentialReader::FinishAfterBlankOrQuote() {
    SkipBlanks();
    if (Peek() == kComma) {
        Advance();
    } else if (Peek() == kCarriageReturn) {
        FinishAfterCarriageReturn();
    }
    // Any other byte stays and begins the next item.
}

Int16 SequentialReader::ReadNumber() {
    StartItem();
    NumberItem number;
    for (;;) {
        const int byte = Peek();
        if (byte == kEnd) break;
        if (byte == kBlank) {
            FinishAfterBlankOrQuote();
            break;
        }
        if (byte == kComma) {
            Advance();
            break;
        }
        if (byte == kCarriageReturn) {
            FinishAfterCarriageReturn();
            break;
        }
        // A line feed does not end a number item; it only ends the number's form.
        number.Take(byte);
        Advance();
    }
    return number.Value();
}

ByteString SequentialReader::ReadText() {
    StartItem();
    ByteString text;
    auto keep = [&text](int byte) {
        if (text.size() < kMaxStringLength) text.push_back(static_cast<char>(byte));
    };
    if (Peek() == kQuote) {
        Advance();
        for (;;) {
            const int byte = Peek();
            if (byte == kEnd) return text;
            Advance();
            if (byte == kQuote) break;
            keep(byte);  // blanks, CR, LF and commas all belong to a quoted item
        }
        FinishAfterBlankOrQuote();
        return text;
    }
    bool anyKept = false;
    for (;;) {
        const int byte = Peek();
        if (byte == kEnd) break;
        if (byte == kComma) {
            Advance();
            break;
        }
        if (byte == kCarriageReturn) {
            FinishAfterCarriageReturn();
            break;
        }
        Advance();
        if (byte == kLineFeed) continue;
        if (byte == kTab && !anyKept) continue;  // leading tabs are dropped
        anyKept = true;
        keep(byte);
    }
    while (!text.empty() && CodeOf(text.back()) == kBlank) text.pop_back();
    return text;
}

void NumberItem::TakeDigit(int digit, bool beforePoint) {
    anyDigit_ = true;
    if (significant_.empty() && digit == 0) {
        // A leading zero: before the point it counts for nothing, after it
        // it moves the first significant digit one place down.
        if (!beforePoint) --pointPosition_;
        return;
    }
    if (significant_.size() < kKeptDigits) {
        significant_.push_back(static_cast<char>('0' + digit));
    } else if (digit != 0) {
        droppedNonZero_ = true;
    }
    if (beforePoint) ++pointPosition_;
}

void NumberItem::Take(int byte) {
    switch (part_) {
        case Part::kSign:
            if (byte == '+' || byte == '-') {
                negative_ = byte == '-';
                part_ = Part::kInteger;
                return;
            }
            part_ = Part::kInteger;
            [[fallthrough]];
        case Part::kInteger:
            if (IsDigit(byte)) {
                TakeDigit(byte - '0', true);
            } else if (byte == '.') {
                part_ = Part::kFraction;
            } else {
                part_ = (anyDigit_ && IsExponentMark(byte)) ? Part::kExponentMark : Part::kDone;
            }
            return;
        case Part::kFraction:
            if (IsDigit(byte)) {
                TakeDigit(byte - '0', false);
            } else {
                part_ = (anyDigit_ && IsExponentMark(byte)) ? Part::kExponentMark : Part::kDone;
            }
            return;
        case Part::kExponentMark:
            if (byte == '+' || byte == '-') {
                exponentNegative_ = byte == '-';
                part_ = Part::kExponentSign;
                return;
            }
            [[fallthrough]];
        case Part::kExponentSign:
        case Part::kExponent:
            // An exponent mark with no digits after it is not part of the number.
            if (IsDigit(byte)) {
                exponent_ = std::min(exponent_ * 10 + (byte - '0'), kExponentLimit);
                part_ = Part::kExponent;
            } else {
                part_ = Part::kDone;
            }
            return;
        case Part::kDone:
            return;
    }
}

Int16 NumberItem::Value() const {
    if (significant_.empty()) return Int16(0);
    const long long point = pointPosition_ + (exponentNegative_ ? -exponent_ : exponent_);
    // The first significant digit is not 0, so five places before the point is 10000 or more.
    if (point > 5) services::Fail("Overflow", services::kPlaceRead);

    long magnitude = 0;
    for (long long i = 0; i < point; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        magnitude = magnitude * 10 + (at < significant_.size() ? significant_[at] - '0' : 0);
    }
    // The first digit after the point and whether anything but zeros follows it.
    int first = 0;
    bool nonZeroAfter = droppedNonZero_;
    if (point >= 0) {
        const std::size_t at = static_cast<std::size_t>(point);
        if (at < significant_.size()) first = significant_[at] - '0';
        for (std::size_t i = at + 1; i < significant_.size(); ++i)
            nonZeroAfter = nonZeroAfter || significant_[i] != '0';
    }
    // Below 0.1 when point < 0: the first digit after the point is a zero.
    const bool up = first > 5 || (first == 5 && (nonZeroAfter || magnitude % 2 != 0));
    if (up) ++magnitude;
    const long value = negative_ ? -magnitude : magnitude;
    if (value < -32768 || value > 32767) services::Fail("Overflow", services::kPlaceRead);
    return Int16(static_cast<std::int16_t>(value));
}

Int16 ParseNumberItem(const std::string& text) {
    NumberItem number;
    for (char byte : text) number.Take(CodeOf(byte));
    return number.Value();
}

}  // namespace noctivor::platform::dos
