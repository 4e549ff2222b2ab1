// A window module is looked at before the program maps it and asked its
// version after: dlopen of a file cut short dies of SIGBUS when it touches a
// page past the end, and a module of another build would run against a core
// it was not made for. One that fails counts as no window.
#pragma once

#include <string>

namespace noctivor::backends {

// The program's own version, which the module must carry.
extern const char* const kProgramVersion;

// Empty when the file at `path` is a whole ELF shared object of the running
// program's class, byte order and machine: every segment its program headers
// name, and its section header table if it has one, lie within the file.
// Else why not, in words.
std::string WhyNotAWholeModule(const std::string& path);

// Empty when the module's version mark (nullptr when it has none) is the
// program's; else why not, in words, the mark quoted.
std::string WhyNotThisVersion(const char* moduleVersion);

}  // namespace noctivor::backends
