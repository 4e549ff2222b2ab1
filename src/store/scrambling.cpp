#include "store/scrambling.h"

#include "platform/services/failure_places.h"
#include "platform/services/run_end.h"
#include "shared/wiped_bytes.h"

namespace noctivor::store {

Int16 KeyOffset(const PermutationText& permutation) { return Int16(CodeOf(permutation.text()[3])); }

ByteString KeyDigits(const PermutationText& permutation, Int16 startPosition) {
    const ByteString row = permutation.Mid(startPosition.value(), PermutationText::kColumns);
    return row.empty() ? row : row + row.front();
}

int DigitValue(const ByteString& keyDigits, std::size_t position) {
    if (position < 1 || position > keyDigits.size()) return 0;
    const char digit = keyDigits[position - 1];
    return (digit >= '0' && digit <= '9') ? digit - '0' : 0;
}

ByteString Scramble(const ByteString& password, const ByteString& keyDigits) {
    ByteString scrambled;
    scrambled.reserve(password.size());  // grown in place: no copy is left behind unwiped
    for (std::size_t i = 1; i <= password.size(); ++i) {
        const int code = CodeOf(password[i - 1]) + 20 * DigitValue(keyDigits, i);
        scrambled.push_back(static_cast<char>(code));
    }
    return scrambled;
}

ByteString Unscramble(const ByteString& scrambled, const ByteString& keyDigits) {
    // The first character's code is asked for even when there is none.
    if (scrambled.empty()) platform::services::Fail("Illegal function call", platform::services::kPlaceUnscramble);
    ByteString plain;
    plain.reserve(scrambled.size());
    for (std::size_t i = 1; i <= scrambled.size(); ++i) {
        const int code = CodeOf(scrambled[i - 1]) - 20 * DigitValue(keyDigits, i);
        if (code < 0) {
            Wipe(plain);
            platform::services::Fail("Illegal function call", platform::services::kPlaceUnscramble);
        }
        plain.push_back(static_cast<char>(code));
    }
    return plain;
}

}  // namespace noctivor::store
