// Descriptors 0, 1 and 2 are standard input, output and error to everything in
// the program. A parent may start it with one of them closed; the next file
// opened would then take that number, so keys would be read from the program's
// own pipe, or the fatal report written into the password file.
#pragma once

namespace noctivor::platform::host::files {

// Opens /dev/null onto each of 0, 1 and 2 that is closed. Call first, before
// anything opens a file. False when one could not be opened.
bool OpenMissingStandardDescriptors();

// Whether `fd` is a terminal (on Windows, a console; not the NUL device,
// which the C library calls a terminal too).
bool IsTerminal(int fd);

}  // namespace noctivor::platform::host::files
