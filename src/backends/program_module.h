// The program's own modules (the window, the terminal, the screenshots): each
// brings in libraries that only some runs use, so it is loaded with dlopen
// only when a run needs it, and a run that does not maps none of them.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace noctivor::backends {

// Where a module file is looked for, in order, given the folder holding the
// program: beside it (the build tree), then in the install's own folder.
std::vector<std::string> ProgramModuleCandidates(const std::string& programFolder, const std::string& file);

// Loads the first candidate for `file` that lies where no other user could
// have put it, is whole, of this build (its version note is the program's
// version) and has every one of `entries`; nothing of it runs before the
// first three are known. Never unloaded: its code lives until the program
// ends. Nothing when none is, with every reason met in `problems`; `found`,
// when given, says whether any candidate is there at all (a module not
// installed, or one refused).
void* LoadProgramModule(const std::string& file, std::initializer_list<const char*> entries, std::string& problems,
                        bool* found = nullptr);

}  // namespace noctivor::backends
