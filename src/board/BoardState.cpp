#include "board/BoardState.h"

#include <cmath>

namespace kz {

BoardState &boardState()
{
    static BoardState state;
    return state;
}

// Mod takes the column count to the nearest whole number, so a count that rounds to 0 (or one
// too large for a 16-bit Mod) cannot lay out a board.
double usableBoardColumns(const BoardState &s)
{
    const double whole = std::nearbyint(s.boardColumns);
    return std::isfinite(s.boardColumns) && whole >= 1 && whole <= 32767 ? s.boardColumns : 10.0;
}
double usableCellWidth(const BoardState &s)
{
    return std::isfinite(s.cellWidth) && s.cellWidth > 0 ? s.cellWidth : 1200.0;
}
qint16 usableCellHeight(const BoardState &s) { return s.cellHeight > 0 ? s.cellHeight : qint16(300); }
qint16 usablePaletteRows(const BoardState &s) { return s.paletteRows > 0 ? s.paletteRows : qint16(5); }

} // namespace kz
