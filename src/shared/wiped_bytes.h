// Passwords do not outlive their use in the process's memory: the bytes that
// held one are overwritten before the memory is given back, in a way the
// compiler may not leave out as a store nobody reads.
#pragma once

#include <cstddef>

#include "shared/byte_string.h"

namespace noctivor {

void WipeBytes(void* bytes, std::size_t length);

// Overwrites the whole of the string's storage, then empties it.
void Wipe(ByteString& text);

// Wipes a string when the scope that holds it ends, by unwinding too.
class WipedOnExit {
public:
    explicit WipedOnExit(ByteString& text) : text_(text) {}
    ~WipedOnExit() { Wipe(text_); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    ByteString& text_;
};

}  // namespace noctivor
