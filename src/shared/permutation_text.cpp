#include "shared/permutation_text.h"

#include <algorithm>
#include <vector>

#include "shared/quoted_text.h"

namespace noctivor {

std::optional<PermutationText> PermutationText::Parse(std::string_view text, std::string& problem) {
    // Surrounding white space (a trailing newline in a data file) is not part of the value.
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    text = first == std::string_view::npos ? std::string_view{} : text.substr(first, last - first + 1);

    if (text.size() != kLength) {
        problem =
            "must be " + std::to_string(kLength) + " digits, found " + std::to_string(text.size()) + " characters";
        return std::nullopt;
    }
    // Every run parses the text at start: a problem is put in words only once found.
    std::vector<std::string_view> seen;
    seen.reserve(kRows);
    for (int row = 0; row < kRows; ++row) {
        const std::string_view digits = text.substr(static_cast<std::size_t>(row * kColumns), kColumns);
        const auto label = [&] { return "row " + std::to_string(row + 1) + " (" + QuotedAlways(digits) + ")"; };
        unsigned used = 0;
        for (char ch : digits) {
            if (ch < '1' || ch > '7') {
                problem = label() + " holds a character that is not a digit 1 to 7";
                return std::nullopt;
            }
            used |= 1u << (ch - '1');
        }
        if (used != 0x7Fu) {
            problem = label() + " is not a permutation of the digits 1 to 7";
            return std::nullopt;
        }
        if (std::find(seen.begin(), seen.end(), digits) != seen.end()) {
            problem = label() + " repeats an earlier row";
            return std::nullopt;
        }
        seen.push_back(digits);
    }
    return PermutationText(ByteString(text));
}

ByteString PermutationText::Mid(int position, int count) const {
    if (position < 1 || position > kLength || count <= 0) return {};
    return text_.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(count));
}

int PermutationText::Digit(int row, int column) const {
    return text_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))] - '0';
}

}  // namespace noctivor
