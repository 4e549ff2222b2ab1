#include "dialogue/key_rules.h"

namespace noctivor::dialogue {

ByteString ExpectedCharacter(const ByteString& expected, Int16 position) {
    const int index = position.value();
    if (index < 1 || static_cast<std::size_t>(index) > expected.size()) return {};
    return expected.substr(static_cast<std::size_t>(index - 1), 1);
}

KeyVerdict DecideVerifyKey(const ByteString& key, const ByteString& expectedCharacter) {
    return key == expectedCharacter ? KeyVerdict::kCorrect : KeyVerdict::kWrong;
}

KeyVerdict DecideNewKey(const ByteString& key) {
    const int first = FirstCode(key);
    if (first == 8 || first == 13) return KeyVerdict::kControl;
    // An extended key begins with code 0 and always falls here.
    if (first < 40 || first > 90) return KeyVerdict::kRefused;
    return KeyVerdict::kTaken;
}

}  // namespace noctivor::dialogue
