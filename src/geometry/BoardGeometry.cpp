/*
 * Computes the board's cell positions, window size, button rectangles and hit tests from a Layout,
 * in twips. cellOf underlies the name, destination and edit rectangles. rowCount feeds the window
 * and grid heights. cellAt maps a screen point back to an index. Rows divide by the real
 * boardColumns while the column's modulo uses it rounded, so a fractional column count gives both.
 */
#include "geometry/BoardGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kz::geometry::board {

namespace {

// Int(v): the greatest whole number not above v, kept within int range.
int whole(double v)
{
    const double f = std::floor(v);
    // Written as a negated comparison so NaN also lands on int's minimum.
    if (!(f >= std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (f > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return int(f);
}

} // namespace

Cell cellOf(int index, const Layout &l)
{
    // Rounded and at least 1, so the modulo never divides by zero. Example: boardColumns 2.5
    // rounds to 2, so index 3 gives column 1 and row whole(1.2) = 1.
    const int divisor = std::max(1, int(std::nearbyint(l.boardColumns)));
    return {index % divisor, whole(index / l.boardColumns)};
}

int rowCount(int persons, const Layout &l)
{
    // Example with 10 columns: 10 persons give whole(1.999) = 1, 11 give whole(2.099) = 2, and 0
    // give 0.
    return whole(persons / l.boardColumns + 0.999);
}

double windowWidth(int persons, const Layout &l)
{
    // With fewer persons than columns only their cells count. Example: 3 persons at 1200 twips
    // give 4800, equal to the minimum.
    const double n = persons >= l.boardColumns ? l.boardColumns : persons;
    return std::max(4800.0, l.cellWidth * n + l.cellWidth);
}

double windowHeight(int persons, const Layout &l, double chrome)
{
    // Computed wide: no row count overflows a 16-bit value here. With no persons the window
    // keeps one band, so the two buttons stay within reach.
    return chrome + 2.0 * l.cellHeight * std::max(1, rowCount(persons, l));
}

double gridHeight(int persons, const Layout &l) { return windowHeight(persons, l, 30); }

QRectF nameRect(int index, const Layout &l)
{
    const Cell c = cellOf(index, l);
    // A band is two labels high, so row r starts at 2 × cellHeight × r.
    return {c.column * l.cellWidth, 2.0 * l.cellHeight * c.row, l.cellWidth, double(l.cellHeight)};
}

QRectF destinationRect(int index, const Layout &l)
{
    const Cell c = cellOf(index, l);
    return {c.column * l.cellWidth, 2.0 * l.cellHeight * c.row + l.cellHeight + 10, l.cellWidth,
            double(l.cellHeight)};
}

QRectF editRect(int index, const Layout &l, bool doubleWidth)
{
    QRectF r = destinationRect(index, l);
    if (doubleWidth) r.setWidth(2 * l.cellWidth);
    return r;
}

QRectF destinationButtonRect(int persons, const Layout &l, double windowWidth)
{
    // Example: 11 persons, 10 columns, cellHeight 300 give lastRow 1, a top of 930 and a lower
    // edge of 1230, 30 twips below the band's end at 1200.
    const int lastRow = persons > 0 ? whole((persons - 1) / l.boardColumns) : 0;
    return {windowWidth - 720, (lastRow + 1) * 2.0 * l.cellHeight - 270, 550, 300};
}

QRectF memoButtonRect(double windowWidth) { return {windowWidth - 720, 30, 550, 300}; }

bool inWindow(double x, double y, const QRectF &outer)
{
    return !(x < outer.left() || x > outer.left() + outer.width() || y < outer.top()
             || y > outer.top() + outer.height());
}

int cellAt(double x, double y, double originX, double originY, const Layout &l)
{
    // Taking the absolute distance maps a point up to one band above the grid to row 0 rather than
    // a negative row.
    const int row = whole(std::abs(y - originY) / (2.0 * l.cellHeight));
    const int column = whole((x - originX) / l.cellWidth);
    // Rounded because a fractional boardColumns makes the product fractional, then clamped so the
    // conversion to int stays in range.
    const double index = std::nearbyint(double(row) * l.boardColumns + column);
    return int(std::clamp(index, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

} // namespace kz::geometry::board
