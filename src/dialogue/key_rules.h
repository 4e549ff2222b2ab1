// Which keys the password dialogue takes: pure decisions, one key at a time.
#pragma once

#include "shared/byte_string.h"
#include "shared/int16.h"

namespace noctivor::dialogue {

// The one-character string of code 1, returned in place of a key that is not taken.
inline const ByteString kRejectedKey = CharOf(1);
inline const ByteString kBackspaceKey = CharOf(8);
inline const ByteString kEnterKey = CharOf(13);

enum class KeyVerdict {
    kCorrect,  // verify mode: the expected character; echo a star
    kWrong,    // verify mode: counts as a wrong key; nothing shown
    kTaken,    // new mode: a character of the new password; echo a star
    kControl,  // new mode: Backspace or Enter, handed back unchanged
    kRefused,  // new mode: not taken; nothing shown
};

// The expected character of verify mode: character `position` of `expected`,
// or the empty string beyond its end.
ByteString ExpectedCharacter(const ByteString& expected, Int16 position);

// `key` is already upper-cased. Verify mode compares with the expected character.
KeyVerdict DecideVerifyKey(const ByteString& key, const ByteString& expectedCharacter);
// New mode takes codes 40 to 90; Backspace (8) and Enter (13) pass through.
KeyVerdict DecideNewKey(const ByteString& key);

}  // namespace noctivor::dialogue
