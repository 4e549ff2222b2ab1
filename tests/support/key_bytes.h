// Key strings as the keyboard service gives them, for the backends' key tests.
#pragma once

#include <cstdint>

#include "shared/byte_string.h"

namespace noctivor::testing {

// An extended key: the byte 0, then the PC scan code.
inline ByteString Ext(int scanCode) { return CharOf(0) + CharOf(static_cast<std::uint8_t>(scanCode)); }

}  // namespace noctivor::testing
