// A window module is looked at before the program maps it: dlopen runs a
// module's constructors, so a file another user could have planted or changed
// must never get that far; dlopen of a file cut short dies of SIGBUS when it
// touches a page past the end; and a module of another build would run against
// a core it was not made for, so its version is read from the file itself (an
// ELF note) rather than asked of its code. One that fails counts as no window.
#pragma once

#include <optional>
#include <string>

namespace noctivor::backends {

// The program's own version, which the module must carry.
extern const char* const kProgramVersion;

// Empty when the file at `path` is a whole ELF shared object of the running
// program's class, byte order and machine: every segment its program headers
// name, and its section header table if it has one, lie within the file.
// Else why not, in words.
std::string WhyNotAWholeModule(const std::string& path);

// Empty when the file at `path`, and every folder on its way from the root,
// could have been put there or changed only by root or the running user:
// each owned by one of them and writable by nobody else (a folder writable by
// others only with its sticky bit, as /tmp, where no one can rename or
// remove another's entry). Else why not, in words. `resolved` receives the
// path with every link followed, which is the one to load.
std::string WhyNotTrusted(const std::string& path, std::string& resolved);

// The version the module at `path` carries in its ELF note (owner "noctivor"),
// read from its program headers without mapping it; nullopt when it has none.
// The file must have passed WhyNotAWholeModule.
std::optional<std::string> ModuleVersionNote(const std::string& path);

// Empty when the module's version mark (nullptr when it has none) is the
// program's; else why not, in words, the mark quoted.
std::string WhyNotThisVersion(const char* moduleVersion);

}  // namespace noctivor::backends
