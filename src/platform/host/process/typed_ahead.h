// Keys typed on after the run took its last one (the rest of a password longer
// than eight characters, a second key after "Hit any key") must not reach the
// shell that gets the terminal next, nor its history.
#pragma once

#include <chrono>

namespace noctivor::platform::host::process {

// How long no key must come before the terminal is given back, and how long
// the discarding may last at most.
inline constexpr std::chrono::milliseconds kTypingPause{500};
inline constexpr std::chrono::milliseconds kLongestDiscard{1500};

// Drops the input pending on the terminal `fd`, then goes on reading and
// dropping keys until none has come for kTypingPause (counted from `lastKey`,
// so a user who stopped typing long ago does not wait), for kLongestDiscard at
// most, or until a stop signal arrives. The terminal must not echo meanwhile.
void DiscardTypingUntilPause(int fd, std::chrono::steady_clock::time_point lastKey);

}  // namespace noctivor::platform::host::process
