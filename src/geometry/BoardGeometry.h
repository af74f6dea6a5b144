#pragma once
// The arithmetic of the board's layout and hit-testing, in twips: where each cell and button
// goes, how large the window is, and which cell a screen point falls in. Pure functions over the
// usable layout values (see kz::usableBoardColumns and friends), so no value divides by zero.

#include <QRectF>

namespace kz::geometry::board {

struct Layout {
    double boardColumns = 10; // cells to a row; may hold a fraction
    double cellWidth = 1200;  // twips
    int cellHeight = 300;     // twips; a row is a band two labels high
};

struct Cell {
    int column = 0;
    int row = 0;
};

// Column: index Mod boardColumns taken to the nearest whole number (a half to the even
// neighbour); row: Int(index / boardColumns) with real division.
Cell cellOf(int index, const Layout &l);

// Rows of the grid: Int(persons / boardColumns + 0.999).
int rowCount(int persons, const Layout &l);

// Width of the window: one cell per column of the first row and one for the buttons, at least
// 4800 twips.
double windowWidth(int persons, const Layout &l);

// Height of the window: the grid's bands plus the room above and around it (title bar, menu bar,
// borders), given as chrome. With no persons the window keeps one band for the buttons.
double windowHeight(int persons, const Layout &l, double chrome);

// Height of what the layout puts below the menu bar: the bands, and under the last band the
// destination labels' 10 twips and the destination button's 30 twips that reach below it.
double gridHeight(int persons, const Layout &l);

// The name label and the destination label of a cell, relative to the grid's top-left corner.
// The destination label begins 10 twips below the name and reaches 10 twips into the next band.
QRectF nameRect(int index, const Layout &l);
QRectF destinationRect(int index, const Layout &l);

// The destination edit box over a cell: one cell wide, or two for the pre-filled form.
QRectF editRect(int index, const Layout &l, bool doubleWidth);

// The destination button (lower edge 30 twips below the last band) and the memo button, in the
// column right of the grid. With no persons the buttons stand as for one row.
QRectF destinationButtonRect(int persons, const Layout &l, double windowWidth);
QRectF memoButtonRect(double windowWidth);

// Whether a screen point lies within the window's outer rectangle; edges count as inside.
bool inWindow(double x, double y, const QRectF &outer);

// The index of the cell under a screen point, the grid's top-left corner being at (originX,
// originY) on the screen. The row takes the distance from the grid's top as an absolute value,
// so a point less than one band above the grid counts as row 0; the column is not limited to
// the grid, so a point right of it gives an index in a later row or past the last person.
int cellAt(double x, double y, double originX, double originY, const Layout &l);

} // namespace kz::geometry::board
