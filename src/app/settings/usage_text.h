// What --help and --version print on standard output.
#pragma once

#include <string>

namespace noctivor::app::settings {

std::string HelpText();
std::string VersionText();  // "noctivor X.Y.Z" and a line end

}  // namespace noctivor::app::settings
