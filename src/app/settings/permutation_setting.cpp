#include "app/settings/permutation_setting.h"

#include "shared/default_permutation_text.h"

namespace noctivor::app::settings {

std::optional<PermutationText> ReadPermutationText(const std::optional<std::string>& setting, std::string& refusal) {
    std::string problem;
    auto permutation = PermutationText::Parse(setting.value_or(kDefaultPermutationText), problem);
    refusal = permutation ? "" : "noctivor: PermutationText refused: " + problem;
    return permutation;
}

}  // namespace noctivor::app::settings
