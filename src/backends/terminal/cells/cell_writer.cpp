#include "backends/terminal/cells/cell_writer.h"

namespace noctivor::backends::terminal::cells {
namespace {

constexpr const char* kUpperHalf = "\xE2\x96\x80";  // U+2580
constexpr const char* kLowerHalf = "\xE2\x96\x84";  // U+2584
constexpr const char* kFullBlock = "\xE2\x96\x88";  // U+2588

int Digits(int value) {
    int digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
}

// Decimal digits appended in place: a frame sends thousands of numbers, and a
// string made for each was most of the writer's time.
void AppendNumber(unsigned value, std::string& out) {
    char digits[10];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (length > 0) out += digits[--length];
}

}  // namespace

void CellWriter::Forget() {
    foreground_.reset();
    background_.reset();
    cursorRow_ = cursorColumn_ = -1;
}

int CellWriter::ColourCost(std::uint32_t colour) const {
    if (mode_ == ColourMode::kPalette256) return 6 + Digits(static_cast<int>(colour));  // "38;5;N;"
    return 8 + Digits(static_cast<int>(colour >> 16)) + Digits(static_cast<int>((colour >> 8) & 0xFF)) +
           Digits(static_cast<int>(colour & 0xFF));  // "38;2;R;G;B;"
}

void CellWriter::MoveTo(int row, int column, std::string& out) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    // ESC [ row ; column H, or ESC [ gap C when that is shorter.
    const int absoluteSize = 4 + Digits(row + 1) + Digits(column + 1);
    const int gap = column - cursorColumn_;
    if (row == cursorRow_ && gap > 0 && (gap == 1 ? 3 : 3 + Digits(gap)) < absoluteSize) {
        out += "\x1b[";
        if (gap > 1) AppendNumber(static_cast<unsigned>(gap), out);
        out += 'C';
    } else {
        out += "\x1b[";
        AppendNumber(static_cast<unsigned>(row + 1), out);
        out += ';';
        AppendNumber(static_cast<unsigned>(column + 1), out);
        out += 'H';
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

void CellWriter::SetPen(std::optional<std::uint32_t> foreground, std::optional<std::uint32_t> background,
                        std::string& out) {
    bool first = true;
    auto add = [&](const char* selector, std::uint32_t colour) {
        out += first ? "\x1b[" : ";";
        first = false;
        out += selector;
        if (mode_ == ColourMode::kPalette256) {
            out += ";5;";
            AppendNumber(colour, out);
        } else {
            out += ";2;";
            AppendNumber(colour >> 16, out);
            out += ';';
            AppendNumber((colour >> 8) & 0xFF, out);
            out += ';';
            AppendNumber(colour & 0xFF, out);
        }
    };
    if (foreground && foreground != foreground_) {
        add("38", *foreground);
        foreground_ = foreground;
    }
    if (background && background != background_) {
        add("48", *background);
        background_ = background;
    }
    if (!first) out += 'm';
}

void CellWriter::Paint(const TerminalCell& cell, std::string& out) {
    auto cost = [&](std::optional<std::uint32_t> foreground, std::optional<std::uint32_t> background) {
        int total = 0;
        if (foreground && foreground != foreground_) total += ColourCost(*foreground);
        if (background && background != background_) total += ColourCost(*background);
        return total;
    };
    if (cell.glyph != TerminalCell::kPicture) {
        SetPen(cell.upper, cell.lower, out);
        out += static_cast<char>(cell.glyph);
    } else if (cell.upper == cell.lower) {
        // One colour: a blank on that background, or a full block in that foreground.
        if (cost(std::nullopt, cell.lower) + 1 <= cost(cell.upper, std::nullopt) + 3) {
            SetPen(std::nullopt, cell.lower, out);
            out += ' ';
        } else {
            SetPen(cell.upper, std::nullopt, out);
            out += kFullBlock;
        }
    } else if (cost(cell.upper, cell.lower) <= cost(cell.lower, cell.upper)) {
        SetPen(cell.upper, cell.lower, out);
        out += kUpperHalf;
    } else {
        SetPen(cell.lower, cell.upper, out);  // the same cell drawn the other way up
        out += kLowerHalf;
    }
}

void CellWriter::Update(const CellLayout& layout, std::vector<TerminalCell>& shown,
                        const std::vector<TerminalCell>& wanted, std::string& out) {
    for (int row = 0; row < layout.height; ++row) {
        for (int column = 0; column < layout.width; ++column) {
            const std::size_t index = static_cast<std::size_t>(row * layout.width + column);
            if (shown[index] == wanted[index]) continue;
            const int screenRow = layout.top + row, screenColumn = layout.left + column;
            MoveTo(screenRow, screenColumn, out);
            Paint(wanted[index], out);
            shown[index] = wanted[index];
            // Autowrap is off, so the cursor stays put in the last column.
            cursorColumn_ = screenColumn + 1 < layout.columns ? screenColumn + 1 : -1;
            if (cursorColumn_ < 0) cursorRow_ = -1;
        }
    }
}

}  // namespace noctivor::backends::terminal::cells
