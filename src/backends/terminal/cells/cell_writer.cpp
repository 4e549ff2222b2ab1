#include "backends/terminal/cells/cell_writer.h"

namespace noctivor::backends::terminal::cells {
namespace {

constexpr const char* kUpperHalf = "\xE2\x96\x80";  // U+2580
constexpr const char* kLowerHalf = "\xE2\x96\x84";  // U+2584
constexpr const char* kFullBlock = "\xE2\x96\x88";  // U+2588

int Digits(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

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
    const std::string absolute = "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    if (row == cursorRow_ && column > cursorColumn_) {
        const int gap = column - cursorColumn_;
        const std::string forward = gap == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(gap) + "C";
        out += forward.size() < absolute.size() ? forward : absolute;
    } else {
        out += absolute;
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

void CellWriter::SetPen(std::optional<std::uint32_t> foreground, std::optional<std::uint32_t> background,
                        std::string& out) {
    std::string parameters;
    auto add = [&](int selector, std::uint32_t colour) {
        if (!parameters.empty()) parameters += ';';
        if (mode_ == ColourMode::kPalette256) {
            parameters += std::to_string(selector) + ";5;" + std::to_string(colour);
        } else {
            parameters += std::to_string(selector) + ";2;" + std::to_string(colour >> 16) + ";" +
                          std::to_string((colour >> 8) & 0xFF) + ";" + std::to_string(colour & 0xFF);
        }
    };
    if (foreground && foreground != foreground_) {
        add(38, *foreground);
        foreground_ = foreground;
    }
    if (background && background != background_) {
        add(48, *background);
        background_ = background;
    }
    if (!parameters.empty()) out += "\x1b[" + parameters + "m";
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
