#include "backends/terminal/windows/console_pieces.h"

#include <algorithm>
#include <utility>

namespace noctivor::backends::terminal::windows {
namespace {

constexpr char kEscape = '\x1b';

// One sequence or one character of the output.
struct Token {
    std::string_view bytes;
    enum Kind { kCharacter, kPlace, kForward, kColours, kStill, kMoves } kind = kStill;
};

// The length of the UTF-8 character that starts with `lead`.
std::size_t CharacterLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

Token NextToken(std::string_view output, std::size_t at) {
    const auto take = [&](std::size_t length, Token::Kind kind) {
        return Token{output.substr(at, std::min(length, output.size() - at)), kind};
    };
    const unsigned char first = static_cast<unsigned char>(output[at]);
    if (first != kEscape) {
        if (first < 0x20 || first == 0x7F) return take(1, Token::kStill);  // a control: no cell
        return take(CharacterLength(first), Token::kCharacter);
    }
    if (at + 1 >= output.size() || output[at + 1] != '[') return take(2, Token::kMoves);
    std::size_t end = at + 2;
    while (end < output.size() &&
           (static_cast<unsigned char>(output[end]) < 0x40 || static_cast<unsigned char>(output[end]) > 0x7E)) {
        ++end;
    }
    if (end >= output.size()) return take(output.size() - at, Token::kMoves);
    const std::size_t length = end - at + 1;
    switch (output[end]) {
        case 'H':
            return take(length, Token::kPlace);
        case 'C':
            return take(length, Token::kForward);
        case 'm':
            return take(length, Token::kColours);
        case 'J':  // clearing, modes: the cursor stays where it is
        case 'K':
        case 'h':
        case 'l':
            return take(length, Token::kStill);
        default:
            return take(length, Token::kMoves);
    }
}

// The numbers of a CSI sequence's parameters; `fallback` for those left out.
std::vector<int> Parameters(std::string_view sequence, int fallback) {
    std::vector<int> numbers;
    const std::string_view inside = sequence.substr(2, sequence.size() - 3);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(inside.find(';', start), inside.size());
        const std::string_view part = inside.substr(start, end - start);
        int value = 0;
        for (const char digit : part) value = digit >= '0' && digit <= '9' ? value * 10 + (digit - '0') : value;
        numbers.push_back(part.empty() ? fallback : value);
        if (end >= inside.size()) return numbers;
        start = end + 1;
    }
}

// A colour change split into one change each: 38;5;N, 48;2;R;G;B, 0 ...
std::vector<std::string> ColourChanges(std::string_view sequence) {
    const std::vector<int> numbers = Parameters(sequence, 0);
    std::vector<std::string> changes;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t count = 1;
        if ((numbers[i] == 38 || numbers[i] == 48) && i + 1 < numbers.size()) {
            count = numbers[i + 1] == 5 ? 3 : numbers[i + 1] == 2 ? 5 : 1;
        }
        count = std::min(count, numbers.size() - i);
        std::string change = "\x1b[";
        for (std::size_t j = 0; j < count; ++j) change += (j > 0 ? ";" : "") + std::to_string(numbers[i + j]);
        changes.push_back(change + "m");
        i += count;
    }
    return changes;
}

}  // namespace

std::vector<std::string> ConsolePieces::Split(std::string_view output, int columns) {
    columns_ = std::max(columns, 1);
    limit_ = std::max(columns - 1, 1);
    for (std::size_t at = 0; at < output.size();) {
        const Token token = NextToken(output, at);
        at += token.bytes.size();
        switch (token.kind) {
            case Token::kPlace: {
                const std::vector<int> numbers = Parameters(token.bytes, 1);
                wanted_ = Position{std::max(numbers[0], 1) - 1, std::max(numbers.size() > 1 ? numbers[1] : 1, 1) - 1};
                break;
            }
            case Token::kForward:
                if (wanted_) {
                    wanted_->column =
                        std::min(wanted_->column + std::max(Parameters(token.bytes, 1)[0], 1), columns_ - 1);
                }
                break;
            case Token::kColours:
                if (static_cast<int>(token.bytes.size()) <= limit_) {
                    Append(token.bytes);
                } else {
                    for (const std::string& change : ColourChanges(token.bytes)) Append(change);
                }
                break;
            case Token::kCharacter:
                Print(token.bytes);
                break;
            case Token::kStill:
                Append(token.bytes);
                break;
            case Token::kMoves:
                Append(token.bytes);
                wanted_.reset();
                cursor_.reset();
                break;
        }
    }
    Close();
    return std::exchange(pieces_, {});
}

// The move that brings the cursor where the next character goes, the
// shortest way; nothing when it is there or nobody said where that is.
std::string ConsolePieces::Move() const {
    if (!wanted_ || wanted_ == cursor_) return "";
    const std::string absolute =
        "\x1b[" + std::to_string(wanted_->row + 1) + ";" + std::to_string(wanted_->column + 1) + "H";
    if (cursor_ && cursor_->row == wanted_->row && cursor_->column < wanted_->column) {
        const int gap = wanted_->column - cursor_->column;
        const std::string forward = gap == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(gap) + "C";
        if (forward.size() < absolute.size()) return forward;
    }
    return absolute;
}

void ConsolePieces::Print(std::string_view character) {
    std::string move = Move();
    if (used_ + static_cast<int>(move.size()) + 1 > limit_ && !piece_.empty()) {
        Close();
        move = Move();
    }
    piece_ += move;
    piece_ += character;
    used_ += static_cast<int>(move.size()) + 1;
    if (wanted_) {
        // No autowrap: past the last column the cursor's place is not known.
        if (wanted_->column + 1 < columns_) {
            ++wanted_->column;
        } else {
            wanted_.reset();
        }
    }
    cursor_ = wanted_;
}

void ConsolePieces::Append(std::string_view bytes) {
    if (used_ + static_cast<int>(bytes.size()) > limit_ && !piece_.empty()) Close();
    piece_ += bytes;
    used_ += static_cast<int>(bytes.size());
}

void ConsolePieces::Close() {
    if (piece_.empty()) return;
    pieces_.push_back(std::move(piece_) + "\r");
    piece_.clear();
    used_ = 0;
    cursor_.reset();  // the carriage return took it to the row's start
}

}  // namespace noctivor::backends::terminal::windows
