// The whole text of a small file, such as those of /proc, read with plain
// reads: C++ streams would bring their locales into the web page, which
// compiles this layer too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace noctivor::platform::host::files {

// The file's bytes to its end (the files of /proc say they are empty, so
// they are read until a read gives nothing), or nothing when it cannot be
// opened or read.
std::optional<std::string> SmallFileText(const std::string& path);

// The next line of `text`, taken off its front, without its line end.
std::string_view NextLine(std::string_view& text);

}  // namespace noctivor::platform::host::files
