#pragma once

namespace noctivor {

// The shipped PermutationText, read from data/permutation-text.txt when the
// program is built; NOCTIVOR_PERMUTATION_TEXT overrides it at run time.
extern const char* const kDefaultPermutationText;

}  // namespace noctivor
