// The PermutationText setting of a run, read the same way by the program and
// by its web page, so that both accept and refuse the same texts in the same
// words.
#pragma once

#include <optional>
#include <string>

#include "shared/permutation_text.h"

namespace noctivor::app::settings {

// `setting` is the text as given; nothing stands for the text the program
// ships with. Nothing when the text is refused, with `refusal` the line the
// program prints for it on standard error.
std::optional<PermutationText> ReadPermutationText(const std::optional<std::string>& setting, std::string& refusal);

}  // namespace noctivor::app::settings
