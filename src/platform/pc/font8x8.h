// The PC's 8 x 8 character set that the BIOS draws text with in graphics modes.
#pragma once

#include <array>
#include <cstdint>

namespace noctivor::platform::pc {

extern const std::array<std::array<std::uint8_t, 8>, 256> kFont8x8;

}  // namespace noctivor::platform::pc
