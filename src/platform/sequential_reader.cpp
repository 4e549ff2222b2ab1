#include "platform/sequential_reader.h"

#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/failure_places.h"
#include "platform/run_end.h"

namespace noctivor::platform {
namespace {

constexpr int kBlank = 32;
constexpr int kComma = ',';
constexpr int kQuote = '"';
constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr int kTab = 9;
constexpr int kEndOfFileMark = 26;
// Enough for any number a person would type; longer item text is consumed but not kept.
constexpr std::size_t kMaxNumberText = 512;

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
    if (Peek() == kEnd) Fail("Input past end of file", kPlaceRead);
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
    std::string text;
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
        // A line feed does not end a number item. Leading zeros are not kept, so
        // that the length limit below never cuts into a number's value.
        const bool onlySignSoFar = text.empty() || (text.size() == 1 && (text[0] == '+' || text[0] == '-'));
        const bool leadingZero = byte == '0' && onlySignSoFar;
        if (!leadingZero && text.size() < kMaxNumberText) text.push_back(static_cast<char>(byte));
        Advance();
    }
    return ParseNumberItem(text);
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

Int16 ParseNumberItem(const std::string& text) {
    // Take the longest prefix that has the form of a number.
    std::size_t pos = 0;
    std::string number;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) number.push_back(text[pos++]);
    std::size_t digits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        number.push_back(text[pos++]);
        ++digits;
    }
    if (pos < text.size() && text[pos] == '.') {
        number.push_back(text[pos++]);
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            number.push_back(text[pos++]);
            ++digits;
        }
    }
    if (digits == 0) return Int16(0);
    if (pos < text.size() && text[pos] != '\0' && std::strchr("eEdD", text[pos]) != nullptr) {
        std::size_t look = pos + 1;
        std::string exponent = "e";
        if (look < text.size() && (text[look] == '+' || text[look] == '-')) exponent.push_back(text[look++]);
        std::size_t exponentDigits = 0;
        while (look < text.size() && std::isdigit(static_cast<unsigned char>(text[look]))) {
            exponent.push_back(text[look++]);
            ++exponentDigits;
        }
        if (exponentDigits > 0) number += exponent;
    }
    const long double value = std::strtold(number.c_str(), nullptr);
    if (!std::isfinite(value) || value < -32768.5L || value > 32767.5L) Fail("Overflow", kPlaceRead);
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyint(value);
    std::fesetround(saved);
    if (rounded < -32768.0L || rounded > 32767.0L) Fail("Overflow", kPlaceRead);
    return Int16(static_cast<std::int16_t>(rounded));
}

}  // namespace noctivor::platform
