#include "backends/terminal/pixels/indexed_png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <queue>
#include <vector>

namespace noctivor::backends::terminal::pixels {
namespace {

constexpr unsigned char kUpFilter = 2;
constexpr int kLongestMatch = 258, kShortestMatch = 3;
constexpr int kEndOfBlock = 256;
// From this many columns a span on average, a row is read span by span.
constexpr std::size_t kWideSpans = 3;
constexpr int kSymbols = 286;           // literals, the end, the lengths
constexpr int kLengthCodeLengths = 19;  // the alphabet the code lengths are sent in
constexpr int kLongestCode = 15, kLongestLengthCode = 7;

// One deflate symbol: a literal byte, or a run of the byte before it (a
// match at distance 1) of `length`.
struct Token {
    std::uint16_t symbol;  // 0-255 a literal, 257-285 a length
    std::uint16_t length;  // of a match; 0 for a literal
};

// The length code of a match of `length` (3-258), its extra bits and their count.
struct LengthCode {
    int symbol, extra, extraBits;
};
LengthCode LengthCodeOf(int length) {
    static constexpr int kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    // Looked up for every token: a table of every length, made once.
    static const std::array<LengthCode, kLongestMatch + 1> kCodes = [] {
        std::array<LengthCode, kLongestMatch + 1> codes{};
        for (int each = kShortestMatch; each <= kLongestMatch; ++each) {
            int code = 28;
            while (kBase[code] > each) --code;
            codes[static_cast<std::size_t>(each)] = {257 + code, each - kBase[code], kExtra[code]};
        }
        return codes;
    }();
    return kCodes[static_cast<std::size_t>(length)];
}

// `length` more of `byte`, after one already there.
void AddRun(unsigned char byte, int length, std::vector<Token>& tokens) {
    if (length < kShortestMatch) {
        tokens.insert(tokens.end(), static_cast<std::size_t>(length), Token{byte, 0});
        return;
    }
    int longest = length / kLongestMatch, rest = length % kLongestMatch;
    // Never leave a run of 1 or 2 that could have gone with this one: the
    // last longest match gives 3 to it.
    const bool shortRest = rest > 0 && rest < kShortestMatch;
    if (shortRest) --longest;
    const auto match = [](int part) {
        return Token{static_cast<std::uint16_t>(LengthCodeOf(part).symbol), static_cast<std::uint16_t>(part)};
    };
    tokens.insert(tokens.end(), static_cast<std::size_t>(longest), match(kLongestMatch));
    if (shortRest) {
        tokens.push_back(match(kLongestMatch - kShortestMatch));
        rest += kShortestMatch;
    }
    if (rest > 0) tokens.push_back(match(rest));
}

// The filtered rows as they come, in runs of one byte: each run goes out as
// a literal and matches at distance 1, and into the Adler-32 in closed form
// (n bytes of v: b += n a + v n (n + 1) / 2, a += n v), so that a run costs
// the same whatever its length.
class RunTokens {
public:
    explicit RunTokens(std::vector<Token>& tokens) : tokens_(tokens) {}
    void Add(unsigned char byte, std::size_t length) {
        if (length == 0) return;
        if (length_ > 0 && byte == byte_) {
            length_ += length;
            return;
        }
        Flush();
        byte_ = byte;
        length_ = length;
    }
    // The Adler-32 of every byte added, the last run's too.
    std::uint32_t Finish() {
        Flush();
        return static_cast<std::uint32_t>(b_ << 16 | a_);
    }

private:
    static constexpr std::uint64_t kModulus = 65521;
    void Flush() {
        if (length_ == 0) return;
        tokens_.push_back({byte_, 0});
        for (std::size_t left = length_ - 1; left > 0;) {
            // At most a length that still fits an int: runs as long as rows.
            const std::size_t part = std::min<std::size_t>(left, std::size_t{1} << 30);
            AddRun(byte_, static_cast<int>(part), tokens_);
            left -= part;
        }
        const std::uint64_t n = length_ % kModulus;
        // n (n + 1) / 2 with the halving done before the modulus.
        const std::uint64_t triangle = length_ % 2 == 0 ? (length_ / 2 % kModulus) * ((length_ + 1) % kModulus)
                                                        : (length_ % kModulus) * ((length_ + 1) / 2 % kModulus);
        b_ = (b_ + n * a_ + byte_ * (triangle % kModulus)) % kModulus;
        a_ = (a_ + n * byte_) % kModulus;
        length_ = 0;
    }

    std::vector<Token>& tokens_;
    unsigned char byte_ = 0;
    std::size_t length_ = 0;
    std::uint64_t a_ = 1, b_ = 0;
};

// Code lengths of at most `longest` bits for symbols of these frequencies
// (0 for a symbol not used): Huffman's, the frequencies halved until the
// longest code fits.
std::vector<int> CodeLengths(std::vector<std::uint32_t> frequencies, int longest) {
    const std::size_t count = frequencies.size();
    std::vector<int> lengths(count, 0);
    for (;;) {
        struct Node {
            std::uint64_t weight;
            int index;
        };
        const auto heavier = [](const Node& a, const Node& b) { return a.weight > b.weight; };
        std::priority_queue<Node, std::vector<Node>, decltype(heavier)> queue(heavier);
        std::vector<int> parent(count, -1);
        for (std::size_t i = 0; i < count; ++i) {
            if (frequencies[i] > 0) queue.push({frequencies[i], static_cast<int>(i)});
        }
        if (queue.size() == 1) {
            // One symbol: one code of one bit (a second, unused, completes the code).
            std::fill(lengths.begin(), lengths.end(), 0);
            lengths[static_cast<std::size_t>(queue.top().index)] = 1;
            return lengths;
        }
        while (queue.size() > 1) {
            const Node a = queue.top();
            queue.pop();
            const Node b = queue.top();
            queue.pop();
            const int joined = static_cast<int>(parent.size());
            parent.push_back(-1);
            parent[static_cast<std::size_t>(a.index)] = joined;
            parent[static_cast<std::size_t>(b.index)] = joined;
            queue.push({a.weight + b.weight, joined});
        }
        int deepest = 0;
        for (std::size_t i = 0; i < count; ++i) {
            lengths[i] = 0;
            if (frequencies[i] == 0) continue;
            for (int node = parent[i]; node >= 0; node = parent[static_cast<std::size_t>(node)]) ++lengths[i];
            deepest = std::max(deepest, lengths[i]);
        }
        if (deepest <= longest) return lengths;
        for (std::uint32_t& frequency : frequencies) {
            if (frequency > 0) frequency = std::max<std::uint32_t>(1, frequency / 2);
        }
    }
}

// The canonical codes of these lengths, bit-reversed as deflate sends them.
std::vector<std::uint16_t> Codes(const std::vector<int>& lengths) {
    std::array<int, kLongestCode + 2> perLength{};
    for (int length : lengths) ++perLength[static_cast<std::size_t>(length)];
    perLength[0] = 0;
    std::array<int, kLongestCode + 2> next{};
    int code = 0;
    for (std::size_t bits = 1; bits <= kLongestCode; ++bits) {
        code = (code + perLength[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const int bits = lengths[i];
        if (bits == 0) continue;
        const int value = next[static_cast<std::size_t>(bits)]++;
        int reversed = 0;
        for (int b = 0; b < bits; ++b) reversed |= ((value >> b) & 1) << (bits - 1 - b);
        codes[i] = static_cast<std::uint16_t>(reversed);
    }
    return codes;
}

// Writes into room made for it beforehand, at most `room` bytes.
class BitWriter {
public:
    BitWriter(std::string& out, std::size_t room) : out_(out), at_(out.size()) { out_.resize(at_ + room + 4); }
    // At most 32 bits at a time; they leave in words of four bytes.
    void Put(std::uint32_t value, int bits) {
        buffer_ |= static_cast<std::uint64_t>(value) << filled_;
        filled_ += bits;
        if (filled_ < 32) return;
        char* to = &out_[at_];
        to[0] = static_cast<char>(buffer_);
        to[1] = static_cast<char>(buffer_ >> 8);
        to[2] = static_cast<char>(buffer_ >> 16);
        to[3] = static_cast<char>(buffer_ >> 24);
        at_ += 4;
        buffer_ >>= 32;
        filled_ -= 32;
    }
    // The last bits, up to a whole byte; the room left is given back.
    void Flush() {
        for (; filled_ > 0; filled_ -= 8, buffer_ >>= 8) out_[at_++] = static_cast<char>(buffer_ & 0xFF);
        buffer_ = 0;
        filled_ = 0;
        out_.resize(at_);
    }

private:
    std::string& out_;
    std::size_t at_;
    std::uint64_t buffer_ = 0;
    int filled_ = 0;
};

// The code lengths of both alphabets as the code-length alphabet's symbols:
// 0-15 a length, 17 and 18 runs of zeros (with their extra bits).
struct LengthSymbol {
    int symbol, extra, extraBits;
};
std::vector<LengthSymbol> LengthSymbols(const std::vector<int>& lengths) {
    std::vector<LengthSymbol> symbols;
    for (std::size_t at = 0; at < lengths.size();) {
        if (lengths[at] != 0) {
            symbols.push_back({lengths[at++], 0, 0});
            continue;
        }
        std::size_t end = at;
        while (end < lengths.size() && lengths[end] == 0 && end - at < 138) ++end;
        const int zeros = static_cast<int>(end - at);
        if (zeros >= 11) {
            symbols.push_back({18, zeros - 11, 7});
        } else if (zeros >= 3) {
            symbols.push_back({17, zeros - 3, 3});
        } else {
            for (int i = 0; i < zeros; ++i) symbols.push_back({0, 0, 0});
        }
        at = end;
    }
    return symbols;
}

// The tokens as one dynamic block of a zlib stream, the last.
void Deflate(const std::vector<Token>& tokens, std::uint32_t adler, std::string& out) {
    std::vector<std::uint32_t> frequencies(kSymbols, 0);
    for (const Token& token : tokens) ++frequencies[token.symbol];
    ++frequencies[kEndOfBlock];
    const std::vector<int> lengths = CodeLengths(frequencies, kLongestCode);
    const std::vector<std::uint16_t> codes = Codes(lengths);
    // Every match is at distance 1: one distance code, of one bit.
    std::vector<int> both = lengths;
    both.push_back(1);
    const std::vector<LengthSymbol> header = LengthSymbols(both);
    std::vector<std::uint32_t> headerFrequencies(kLengthCodeLengths, 0);
    for (const LengthSymbol& s : header) ++headerFrequencies[static_cast<std::size_t>(s.symbol)];
    // Its code must be complete: with one symbol used, a second is given a code too.
    if (std::count_if(headerFrequencies.begin(), headerFrequencies.end(), [](std::uint32_t f) { return f > 0; }) < 2)
        headerFrequencies[headerFrequencies[0] > 0 ? 1 : 0] = 1;
    const std::vector<int> headerLengths = CodeLengths(headerFrequencies, kLongestLengthCode);
    const std::vector<std::uint16_t> headerCodes = Codes(headerLengths);
    static constexpr int kOrder[kLengthCodeLengths] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
    int sent = kLengthCodeLengths;
    while (sent > 4 && headerLengths[static_cast<std::size_t>(kOrder[sent - 1])] == 0) --sent;

    out += "\x78\x01";  // deflate, a 32 KB window, no dictionary
    // The header takes under 400 bytes, a token at most 21 bits.
    BitWriter bits(out, 512 + 3 * tokens.size());
    bits.Put(1, 1);  // the last block
    bits.Put(2, 2);  // with codes of its own
    bits.Put(kSymbols - 257, 5);
    bits.Put(0, 5);  // one distance code
    bits.Put(static_cast<std::uint32_t>(sent - 4), 4);
    for (int i = 0; i < sent; ++i)
        bits.Put(static_cast<std::uint32_t>(headerLengths[static_cast<std::size_t>(kOrder[i])]), 3);
    for (const LengthSymbol& s : header) {
        const auto symbol = static_cast<std::size_t>(s.symbol);
        bits.Put(headerCodes[symbol], headerLengths[symbol]);
        if (s.extraBits > 0) bits.Put(static_cast<std::uint32_t>(s.extra), s.extraBits);
    }
    // Each match length's bits, made once: its code, its extra bits and
    // distance 1 (a zero bit).
    struct Bits {
        std::uint32_t value;
        int count;
    };
    std::array<Bits, kLongestMatch + 1> matchBits{};
    for (int length = kShortestMatch; length <= kLongestMatch; ++length) {
        const LengthCode code = LengthCodeOf(length);
        const auto symbol = static_cast<std::size_t>(code.symbol);
        matchBits[static_cast<std::size_t>(length)] = {codes[symbol] | static_cast<std::uint32_t>(code.extra)
                                                                           << lengths[symbol],
                                                       lengths[symbol] + code.extraBits + 1};
    }
    for (const Token& token : tokens) {
        if (token.length == 0) {
            bits.Put(codes[token.symbol], lengths[token.symbol]);
        } else {
            const Bits& match = matchBits[token.length];
            bits.Put(match.value, match.count);
        }
    }
    bits.Put(codes[kEndOfBlock], lengths[kEndOfBlock]);
    bits.Flush();
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(adler >> shift);
}

void AppendBigEndian(std::uint32_t value, std::string& out) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

void AppendChunk(const char* type, const std::string& data, std::string& png) {
    AppendBigEndian(static_cast<std::uint32_t>(data.size()), png);
    const std::size_t start = png.size();
    png.append(type, 4);
    png += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(png.data() + start);
    AppendBigEndian(static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(png.size() - start))), png);
}

}  // namespace

std::string IndexedPng(const IndexedPicture& picture, int firstRow, int endRow, const PaletteColours& colours) {
    const auto width = static_cast<std::size_t>(picture.width);
    std::vector<Token> tokens;
    RunTokens runs(tokens);
    // Spans of columns in which every row holds one attribute, so one byte of
    // a filtered row stands for its whole span. Where they are one or two
    // columns wide (or not known), the filtered row is made whole and read
    // byte by byte instead, which is cheaper than going span by span.
    const std::vector<int>& spans = picture.spans;
    const bool bySpans = !spans.empty() && width >= kWideSpans * spans.size();
    std::vector<unsigned char> filtered(bySpans ? 0 : width);
    for (int y = firstRow; y < endRow; ++y) {
        runs.Add(kUpFilter, 1);
        const bool stillRow = y > firstRow && picture.StoredRow(y) == picture.StoredRow(y - 1);
        if (stillRow) {
            // Like the row above: all zeros after the filter.
            runs.Add(0, width);
            continue;
        }
        const std::uint8_t* line = picture.Row(y);
        const std::uint8_t* above = y > firstRow ? picture.Row(y - 1) : nullptr;
        if (!bySpans) {
            unsigned char* to = filtered.data();
            if (above == nullptr) {
                std::copy(line, line + width, to);
            } else {
                for (std::size_t x = 0; x < width; ++x) to[x] = static_cast<unsigned char>(line[x] - above[x]);
            }
            for (std::size_t at = 0; at < width;) {
                std::size_t end = at + 1;
                while (end < width && to[end] == to[at]) ++end;
                runs.Add(to[at], end - at);
                at = end;
            }
            continue;
        }
        // Equal spans side by side make one run before it is added.
        unsigned char byte = 0;
        std::size_t length = 0, x = 0;
        for (const int span : spans) {
            const auto value = static_cast<unsigned char>(line[x] - (above != nullptr ? above[x] : 0));
            if (value != byte) {
                runs.Add(byte, length);
                byte = value;
                length = 0;
            }
            length += static_cast<std::size_t>(span);
            x += static_cast<std::size_t>(span);
        }
        runs.Add(byte, length);
    }
    const std::uint32_t adler = runs.Finish();
    std::string packed;
    Deflate(tokens, adler, packed);

    std::string header;
    AppendBigEndian(static_cast<std::uint32_t>(picture.width), header);
    AppendBigEndian(static_cast<std::uint32_t>(endRow - firstRow), header);
    header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, indexed, deflate, no interlace
    std::string palette;
    for (const std::uint32_t colour : colours) {
        palette += static_cast<char>(colour >> 16);
        palette += static_cast<char>(colour >> 8);
        palette += static_cast<char>(colour);
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    AppendChunk("IHDR", header, png);
    AppendChunk("PLTE", palette, png);
    AppendChunk("IDAT", packed, png);
    AppendChunk("IEND", {}, png);
    return png;
}

}  // namespace noctivor::backends::terminal::pixels
