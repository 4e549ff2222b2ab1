// The password file's scrambling: character i is raised by 20 times the digit
// value of key position i, the key being a row of PermutationText followed by
// its first digit once more.
#pragma once

#include "shared/byte_string.h"
#include "shared/int16.h"
#include "shared/permutation_text.h"

namespace noctivor::store {

// KeyOffset: the code of the setting's fourth character.
Int16 KeyOffset(const PermutationText& permutation);

// The key row starting at 1-based `startPosition` (seven characters or as many
// as remain; empty past the end) followed by its first character.
ByteString KeyDigits(const PermutationText& permutation, Int16 startPosition);

// Digit value of 1-based key position i; 0 beyond the end of the key.
int DigitValue(const ByteString& keyDigits, std::size_t position);

ByteString Scramble(const ByteString& password, const ByteString& keyDigits);

// Fails with "Illegal function call" for an empty text or a code below 0.
ByteString Unscramble(const ByteString& scrambled, const ByteString& keyDigits);

}  // namespace noctivor::store
