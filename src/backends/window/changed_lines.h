// Which of the 200 lines differ between the picture last shown and the screen
// now, so that a repaint scales and sends only those: a star changes 8 lines.
#pragma once

#include <cstdint>
#include <vector>

namespace noctivor::backends::window {

// Lines first to last, both included.
struct LineSpan {
    int first = 0;
    int last = 0;
    bool operator==(const LineSpan&) const = default;
};

// The runs of differing lines between two 320 x 200 pictures, top to bottom.
// Runs closer than `kJoinGap` lines are joined (one rectangle sent costs more
// than a few unchanged lines), and past `kMostSpans` runs one span covers all.
std::vector<LineSpan> ChangedLines(const std::uint8_t* shown, const std::uint8_t* now);

inline constexpr int kJoinGap = 4;
inline constexpr std::size_t kMostSpans = 8;

}  // namespace noctivor::backends::window
