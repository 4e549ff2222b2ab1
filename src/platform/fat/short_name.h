// A file's 8.3 name as a directory entry holds it: eleven bytes, the name
// and the extension each padded with blanks, in capitals.
#pragma once

#include <optional>
#include <string>

#include "shared/byte_string.h"

namespace noctivor::platform::fat {

// "duskveil.cfg" gives "DUSKVEILCFG"; nothing for what no 8.3 name can hold.
std::optional<std::string> ShortNameOf(const ByteString &name);

// Whether an entry's eleven name bytes are `shortName` in any case of letters.
bool IsShortName(const unsigned char *entryName, const std::string &shortName);

}  // namespace noctivor::platform::fat
