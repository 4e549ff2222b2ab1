// The failing places shown in the fatal report's address: one number for each
// service that can fail, so a report tells which of them gave up.
#pragma once

#include <cstdint>

namespace noctivor::platform::services {

inline constexpr std::uint16_t kPlaceScreen = 0x0010;
inline constexpr std::uint16_t kPlaceOpenRead = 0x0120;
inline constexpr std::uint16_t kPlaceRead = 0x0140;
inline constexpr std::uint16_t kPlaceOpenWrite = 0x0220;
inline constexpr std::uint16_t kPlaceWrite = 0x0240;
inline constexpr std::uint16_t kPlaceClose = 0x0260;
inline constexpr std::uint16_t kPlaceUnscramble = 0x0310;
inline constexpr std::uint16_t kPlaceMemory = 0x0410;

}  // namespace noctivor::platform::services
