// 16-bit signed integers that wrap around like the original's integer variables.
#pragma once

#include <compare>
#include <cstdint>

namespace noctivor {

// Reduces any wider value to 16 bits, two's complement, as the original's
// integer arithmetic did without overflow checks.
constexpr std::int16_t Wrap16(std::int64_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu));
}

// A 16-bit signed integer whose arithmetic wraps. Comparisons are signed.
class Int16 {
public:
    constexpr Int16() = default;
    constexpr Int16(std::int16_t value) : value_(value) {}  // NOLINT: implicit by design
    static constexpr Int16 Wrapping(std::int64_t value) { return Int16(Wrap16(value)); }

    constexpr std::int16_t value() const { return value_; }
    constexpr operator std::int16_t() const { return value_; }  // NOLINT: reads as a plain integer

    friend constexpr Int16 operator+(Int16 a, Int16 b) { return Wrapping(std::int64_t{a.value_} + b.value_); }
    friend constexpr Int16 operator-(Int16 a, Int16 b) { return Wrapping(std::int64_t{a.value_} - b.value_); }
    friend constexpr Int16 operator*(Int16 a, Int16 b) { return Wrapping(std::int64_t{a.value_} * b.value_); }
    constexpr Int16& operator+=(Int16 other) { return *this = *this + other; }
    constexpr Int16& operator-=(Int16 other) { return *this = *this - other; }
    constexpr Int16& operator++() { return *this += Int16(1); }

    friend constexpr bool operator==(Int16 a, Int16 b) { return a.value_ == b.value_; }
    friend constexpr auto operator<=>(Int16 a, Int16 b) { return a.value_ <=> b.value_; }
    // Against plain integers the value is compared, not a wrapped copy of the integer.
    friend constexpr bool operator==(Int16 a, int b) { return a.value_ == b; }
    friend constexpr auto operator<=>(Int16 a, int b) { return int{a.value_} <=> b; }

private:
    std::int16_t value_ = 0;
};

}  // namespace noctivor
