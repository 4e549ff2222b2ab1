// The PermutationText setting shared with the screen saver: 35 rows of 7 digits,
// each row a permutation of 1..7, no two rows alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/byte_string.h"

namespace noctivor {

class PermutationText {
public:
    static constexpr int kRows = 35;
    static constexpr int kColumns = 7;
    static constexpr int kLength = kRows * kColumns;

    // Checks the form; on refusal `problem` says what is wrong.
    static std::optional<PermutationText> Parse(std::string_view text, std::string& problem);

    const ByteString& text() const { return text_; }
    // Up to `count` characters from 1-based `position`, as many as remain; empty past the end.
    ByteString Mid(int position, int count) const;
    // Digit value (1..7) of row r, column c, both counted from 1.
    int Digit(int row, int column) const;

private:
    explicit PermutationText(ByteString text) : text_(std::move(text)) {}
    ByteString text_;
};

}  // namespace noctivor
