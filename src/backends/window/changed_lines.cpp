#include "backends/window/changed_lines.h"

#include <cstring>

#include "platform/pc/vga_screen.h"

namespace noctivor::backends::window {

std::vector<LineSpan> ChangedLines(const std::uint8_t* shown, const std::uint8_t* now) {
    constexpr int kWidth = platform::pc::VgaScreen::kWidth;
    std::vector<LineSpan> spans;
    for (int line = 0; line < platform::pc::VgaScreen::kHeight; ++line) {
        const std::size_t offset = static_cast<std::size_t>(line * kWidth);
        if (std::memcmp(shown + offset, now + offset, kWidth) == 0) continue;
        if (!spans.empty() && line - spans.back().last <= kJoinGap) {
            spans.back().last = line;
        } else {
            spans.push_back({line, line});
        }
    }
    if (spans.size() > kMostSpans) spans = {{spans.front().first, spans.back().last}};
    return spans;
}

}  // namespace noctivor::backends::window
