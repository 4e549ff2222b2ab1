// Reads and writes that a stop signal ends: each call looks for a pending
// stop first, and a call interrupted by a signal is tried again only when
// the signal was not a stop. A long read of a huge file therefore ends
// within one chunk of the signal.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace noctivor::platform::host::files {

// As read(2) and write(2), never failing with EINTR; a pending stop signal
// ends the run (kInterrupted) instead of returning.
ssize_t ReadUnlessStopped(int fd, void* buffer, std::size_t size);
ssize_t WriteUnlessStopped(int fd, const void* buffer, std::size_t size);

// Waits, without a timeout, until `fd` has input (or its end) to read; a
// stop signal ends the run instead. False when the wait itself failed. Where
// a stop interrupts the read itself (Windows), it returns at once and the
// read is the wait.
bool AwaitInputUnlessStopped(int fd);

}  // namespace noctivor::platform::host::files
