/*
 * Sizes the source palette's single-column window and places each source label in it, one cell
 * high, in twips.
 */
#include "geometry/SourcePaletteGeometry.h"

namespace kz::geometry::sources {

QSizeF windowSize(int sources, const Layout &l)
{
    return {3 * l.cellWidth + 200, double(qint64(l.cellHeight) * sources + 100)};
}

QRectF sourceRect(int index, const Layout &l)
{
    return {100, double(50 + qint64(l.cellHeight) * index), 3 * l.cellWidth, double(l.cellHeight)};
}

} // namespace kz::geometry::sources
