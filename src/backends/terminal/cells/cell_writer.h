// The bytes that bring the terminal from the cells it shows to the cells
// wanted: only changed cells are written, the cursor moved the shortest way,
// and a colour sent only when the pen does not hold it already.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/terminal/cells/cell_layout.h"
#include "backends/terminal/cells/colour_mode.h"
#include "backends/terminal/cells/terminal_cell.h"

namespace noctivor::backends::terminal::cells {

class CellWriter {
public:
    explicit CellWriter(ColourMode mode) : mode_(mode) {}

    // Appends to `out` what changes the picture area from `shown` to `wanted`
    // (both layout.width x layout.height, row by row), and makes `shown` equal to `wanted`.
    void Update(const CellLayout& layout, std::vector<TerminalCell>& shown, const std::vector<TerminalCell>& wanted,
                std::string& out);
    // After output that the writer did not make: pen and cursor are unknown.
    void Forget();

private:
    void MoveTo(int row, int column, std::string& out);
    void Paint(const TerminalCell& cell, std::string& out);
    void SetPen(std::optional<std::uint32_t> foreground, std::optional<std::uint32_t> background, std::string& out);
    int ColourCost(std::uint32_t colour) const;

    ColourMode mode_;
    std::optional<std::uint32_t> foreground_, background_;
    int cursorRow_ = -1, cursorColumn_ = -1;  // -1: unknown
};

}  // namespace noctivor::backends::terminal::cells
