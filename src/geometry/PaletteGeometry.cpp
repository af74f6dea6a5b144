/*
 * Sizes the destination palette window and places each preset label in it, column by column, in
 * twips.
 */
#include "geometry/PaletteGeometry.h"

#include <algorithm>
#include <cmath>

namespace kz::geometry::palette {

int columnCount(int presets, const Layout &l)
{
    // Adding 0.999 and then flooring rounds up: 7 presets in 5 rows gives 1.4 + 0.999, so 2
    // columns.
    return int(std::floor(double(std::max(0, presets)) / l.paletteRows + 0.999));
}

QSizeF windowSize(int presets, const Layout &l)
{
    const int shown = std::clamp(presets, 0, l.paletteRows);
    return {columnCount(presets, l) * l.cellWidth + 150, double(shown) * l.cellHeight + 150};
}

QRectF presetRect(int index, const Layout &l)
{
    const int column = index / l.paletteRows;
    const int row = index % l.paletteRows;
    return {50 + l.cellWidth * column, 50 + double(l.cellHeight) * row, l.cellWidth,
            double(l.cellHeight)};
}

} // namespace kz::geometry::palette
