// The reading rules of sequential files: they decide how every password file
// reads, also one edited by hand or damaged, so each rule has its cases here.
#include "platform/dos/sequential_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/run_end.h"

namespace noctivor::platform::dos {
namespace {

using namespace std::string_literals;

class StringInput : public ByteInput {
public:
    explicit StringInput(std::string bytes) : bytes_(std::move(bytes)) {}
    int Next() override {
        if (position_ == bytes_.size()) return -1;
        return static_cast<unsigned char>(bytes_[position_++]);
    }

private:
    std::string bytes_;
    std::size_t position_ = 0;
};

// One file and the items read from it: 'N' a number item, 'T' a text item.
// A number shows as its decimal value, a text item between brackets, and a
// failure as "!" and its message, after which nothing more is read.
struct Case {
    const char* rule;
    std::string bytes;
    std::string reads;
    std::vector<std::string> items;
};

std::vector<std::string> ReadItems(const std::string& bytes, const std::string& reads) {
    StringInput input(bytes);
    SequentialReader reader(input);
    std::vector<std::string> items;
    try {
        for (char kind : reads) {
            if (kind == 'N') {
                items.push_back(std::to_string(reader.ReadNumber().value()));
            } else {
                items.push_back("[" + reader.ReadText() + "]");
            }
        }
    } catch (const platform::services::FatalError& failure) {
        items.push_back("!" + failure.message);
    }
    return items;
}

void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(ReadItems(c.bytes, c.reads), c.items) << c.rule;
    }
}

TEST(SequentialReader, FindsTheStartOfAnItemAndTheEndOfTheFile) {
    Check({
        {"blanks before an item are skipped", "   56\r\n   AB\r\n", "NT", {"56", "[AB]"}},
        {"an empty file has no item", "", "N", {"!Input past end of file"}},
        {"nothing but blanks is no item", "    ", "T", {"!Input past end of file"}},
        {"nothing after the last line", "56\r\nAB\r\n", "NTT", {"56", "[AB]", "!Input past end of file"}},
        {"code 26 ends the file",
         "12\x1a"
         "34\r\n",
         "NN",
         {"12", "!Input past end of file"}},
        {"code 26 ends a text item too",
         "AB\x1a"
         "CD",
         "TT",
         {"[AB]", "!Input past end of file"}},
        {"NUL bytes are dropped everywhere",
         "\0"
         "5\0"
         "6\r\nA\0B\r\n"s,
         "NT",
         {"56", "[AB]"}},
        {"a NUL-only file is empty", "\0\0\0"s, "N", {"!Input past end of file"}},
        {"a tab is no blank before a number", "\t7\r\n", "N", {"0"}},
    });
}

TEST(SequentialReader, EndsANumberItemAtBlankCommaCarriageReturnOrEndButNotLineFeed) {
    Check({
        {"carriage return", "12\r34", "NN", {"12", "34"}},
        {"CR and one LF used up", "12\r\n34\r\n", "NN", {"12", "34"}},
        {"comma used up", "12,34", "NN", {"12", "34"}},
        {"blank, then further blanks skipped", "12   34", "NN", {"12", "34"}},
        {"blanks then a comma: the comma is used up", "12   ,34", "NN", {"12", "34"}},
        {"blanks then CR LF: both used up", "12  \r\n34", "NN", {"12", "34"}},
        {"end of the file", "12", "NN", {"12", "!Input past end of file"}},
        {"an LF does not end it: the next line is part of the item",
         "12\n34\n",
         "NN",
         {"12", "!Input past end of file"}},
        {"an empty item between commas is 0", "12,,34", "NNN", {"12", "0", "34"}},
        {"an empty line is 0", "\r\n34", "NN", {"0", "34"}},
        {"a number then a blank: the rest of the line is the next item", "61 ABC\r\nXYZ\r\n", "NT", {"61", "[ABC]"}},
    });
}

TEST(SequentialReader, TakesTheValueOfANumberItem) {
    Check({
        {"plain", "4711", "N", {"4711"}},
        {"plus sign", "+7", "N", {"7"}},
        {"minus sign", "-7", "N", {"-7"}},
        {"half rounds to even (down)", "2.5", "N", {"2"}},
        {"half rounds to even (up)", "3.5", "N", {"4"}},
        {"negative half rounds to even", "-2.5", "N", {"-2"}},
        {"negative half rounds to even, away", "-3.5", "N", {"-4"}},
        {"a half of zero", "0.5", "N", {"0"}},
        {"below a half", "2.4999", "N", {"2"}},
        {"above a half", "2.5001", "N", {"3"}},
        {"fraction only", ".7", "N", {"1"}},
        {"point at the end", "9.", "N", {"9"}},
        {"exponent", "1E3", "N", {"1000"}},
        {"small exponent letter", "15e-1", "N", {"2"}},
        {"negative exponent rounding a half", "25e-1", "N", {"2"}},
        {"D exponent", "1.5D1", "N", {"15"}},
        {"plus in the exponent", "2e+2", "N", {"200"}},
        {"an exponent without digits is not part of the number", "3e", "N", {"3"}},
        {"text after the number is ignored", "12AB", "N", {"12"}},
        {"a second point ends the number", "1.2.3", "N", {"1"}},
        {"letters are no number", "ABC", "N", {"0"}},
        {"a sign alone is no number", "-", "N", {"0"}},
        {"a point alone is no number", ".", "N", {"0"}},
        {"text before digits is no number", "x12", "N", {"0"}},
        {"a blank after the sign ends the item", "- 5", "NN", {"0", "5"}},
        {"leading zeros", "00000042", "N", {"42"}},
        {"more leading zeros than any item buffer", std::string(2000, '0') + "5", "N", {"5"}},
        {"leading zeros after a sign", "-" + std::string(2000, '0') + "5", "N", {"-5"}},
        {"leading zeros after the point", "0." + std::string(600, '0') + "5e601", "N", {"5"}},
        {"many digits and a negative exponent", "1" + std::string(600, '0') + "e-600", "N", {"1"}},
        {"a digit far beyond the half still rounds up", "2.5" + std::string(600, '0') + "1", "N", {"3"}},
        {"more digits than a double holds, just above a half", "2.5000000000000000000001", "N", {"3"}},
        {"more digits than a double holds, just below a half", "1.4999999999999999999999", "N", {"1"}},
        {"digits before the point with a negative exponent", "123456789e-5", "N", {"1235"}},
        {"a line feed ends the number's form, not the item", "12\n34", "N", {"12"}},
    });
}

TEST(SequentialReader, RefusesNumbersOutsideSixteenBits) {
    Check({
        {"largest", "32767", "N", {"32767"}},
        {"smallest", "-32768", "N", {"-32768"}},
        {"one above", "32768", "N", {"!Overflow"}},
        {"one below", "-32769", "N", {"!Overflow"}},
        {"rounding up past the largest", "32767.5", "N", {"!Overflow"}},
        {"rounding to the smallest", "-32768.5", "N", {"-32768"}},
        {"below a half above the largest", "32767.4", "N", {"32767"}},
        {"exponent", "1e5", "N", {"!Overflow"}},
        {"beyond every floating type", "1e99999", "N", {"!Overflow"}},
        {"many digits", std::string(600, '9'), "N", {"!Overflow"}},
        {"a tiny value", "1e-99999", "N", {"0"}},
        {"just beyond a half below the smallest", "-32768.50000000000000000001", "N", {"!Overflow"}},
        {"an exponent too long for any integer", "1e" + std::string(40, '9'), "N", {"!Overflow"}},
        {"a negative exponent too long for any integer", "5e-" + std::string(40, '9'), "N", {"0"}},
    });
}

TEST(SequentialReader, ReadsTextItems) {
    Check({
        {"ends at CR, CR and LF used up", "AB\r\nCD\r\n", "TT", {"[AB]", "[CD]"}},
        {"a CR alone ends it", "AB\rCD", "TT", {"[AB]", "[CD]"}},
        {"only one LF goes with the CR; a second one is dropped", "AB\r\n\nCD", "TT", {"[AB]", "[CD]"}},
        {"ends at a comma, which is used up", "AB,CD\r\n", "TT", {"[AB]", "[CD]"}},
        {"blanks inside are kept", "A B  C\r\n", "T", {"[A B  C]"}},
        {"trailing blanks are removed", "AB   \r\n", "T", {"[AB]"}},
        {"trailing blanks before a comma are removed", "AB  ,CD", "TT", {"[AB]", "[CD]"}},
        {"leading tabs are dropped, inner tabs kept", "\t\tA\tB\r\n", "T", {"[A\tB]"}},
        {"line feeds are dropped", "A\nB\n\r\n", "T", {"[AB]"}},
        {"an empty line is an empty item", "\r\nAB", "TT", {"[]", "[AB]"}},
        {"an empty item before a comma", ",AB", "TT", {"[]", "[AB]"}},
        {"ends at the end of the file", "AB", "T", {"[AB]"}},
        {"every high code is kept", "\xe6\x3c\xff\x80\r\n", "T", {"[\xe6\x3c\xff\x80]"}},
        {"a quote inside is kept", "A\"B\r\n", "T", {"[A\"B]"}},
    });
}

TEST(SequentialReader, ReadsQuotedTextItems) {
    Check({
        {"blanks, commas, CR and LF belong to a quoted item", "\" A,B\r\nC \"\r\nX\r\n", "TT", {"[ A,B\r\nC ]", "[X]"}},
        {"after the closing quote blanks are skipped and a comma used up", "\"AB\"   ,CD", "TT", {"[AB]", "[CD]"}},
        {"after the closing quote CR and LF are used up", "\"AB\"\r\nCD", "TT", {"[AB]", "[CD]"}},
        {"any other byte after the quote begins the next item", "\"AB\"CD\r\n", "TT", {"[AB]", "[CD]"}},
        {"blanks before the opening quote are skipped", "   \"AB\"", "T", {"[AB]"}},
        {"an empty quoted item", "\"\",CD", "TT", {"[]", "[CD]"}},
        {"an unclosed quote runs to the end of the file",
         "\"AB\r\nCD",
         "TT",
         {"[AB\r\nCD]", "!Input past end of file"}},
        {"a quote after a tab is no opening quote", "\t\"AB\"", "T", {"[\"AB\"]"}},
        {"a number item ends at the blank inside a quote", "\"12 34\"", "NN", {"0", "34"}},
    });
}

TEST(SequentialReader, ReadsAPasswordFileWhoseLineEndsLostTheirCarriageReturns) {
    // Both lines become one number item; the text item then finds the end.
    Check({
        {"LF-only line ends", "55\n\xa5~\xcf\n", "NT", {"55", "!Input past end of file"}},
        {"the same file with CR LF", "55\r\n\xa5~\xcf\r\n", "NT", {"55", "[\xa5~\xcf]"}},
    });
}

TEST(SequentialReader, KeepsAtMostACountedStringOfText) {
    const std::string longLine(SequentialReader::kMaxStringLength + 100, 'A');
    EXPECT_EQ(ReadItems(longLine + "\r\nB\r\n", "TT"),
              (std::vector<std::string>{"[" + std::string(SequentialReader::kMaxStringLength, 'A') + "]", "[B]"}));
}

}  // namespace
}  // namespace noctivor::platform::dos
