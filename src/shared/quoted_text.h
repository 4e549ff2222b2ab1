// Bytes that come from outside (a path, a link's target, an option as typed,
// a variable's value) as the notes on standard error show them: quoted the way
// GNU tools quote file names (ls --quoting-style=shell-escape), so that no
// control byte, DEL or broken UTF-8 reaches the terminal and no name can pass
// for a line of its own. What is shown can be pasted back into a shell.
#pragma once

#include <string>
#include <string_view>

namespace noctivor {

// Plain when every byte is safe in a shell; else in '...', or "..." for a
// name whose only special character is a single quote; control bytes, DEL,
// the C1 controls and bytes that are not valid UTF-8 as $'\033'-style
// escapes. Valid multi-byte UTF-8 is kept as it is.
std::string Quoted(std::string_view bytes);

// The same, always in quotes: for a word inside a sentence, 'like this'.
std::string QuotedAlways(std::string_view bytes);

// A library's message (which may carry a name it was given) unchanged when it
// holds nothing that needs escaping, else quoted as a whole.
std::string QuotedIfUnsafe(std::string_view text);

}  // namespace noctivor
