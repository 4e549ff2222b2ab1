// Wine's console takes the escape sequences of VT output through to its
// terminal but counts their bytes as printed characters: past the last
// column it breaks the line, in the middle of a sequence if need be, and it
// sends what one write put on its screen only after the write. So the
// console's output goes out in pieces, each written on its own: each fits in
// one row as Wine counts it, each that prints starts by placing the cursor
// absolutely, and each ends with a carriage return, which brings Wine's count
// back to the row's start. A Windows console (conhost, Windows Terminal)
// shows the pieces exactly as it would the whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace noctivor::backends::terminal::windows {

class ConsolePieces {
public:
    // `output` as the cell writer and the screen's layout make it (cursor
    // placements, forward moves, colours, clearing and modes, printable
    // ASCII and UTF-8 characters of one cell each) for a console `columns`
    // wide, in pieces of at most columns - 1 characters before the carriage
    // return. A colour change too long for one piece is sent as one change a
    // colour. The output is one stream from call to call: a move made in one
    // call still holds for the characters of the next.
    std::vector<std::string> Split(std::string_view output, int columns);

    struct Position {
        int row = 0, column = 0;
        friend bool operator==(const Position&, const Position&) = default;
    };

private:
    std::string Move() const;
    void Print(std::string_view character);
    void Append(std::string_view bytes);
    void Close();

    int columns_ = 1, limit_ = 1;
    std::vector<std::string> pieces_;
    std::string piece_;
    int used_ = 0;
    std::optional<Position> wanted_;  // where the output's cursor is
    std::optional<Position> cursor_;  // where the pieces sent so far leave it
};

}  // namespace noctivor::backends::terminal::windows
