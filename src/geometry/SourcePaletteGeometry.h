#pragma once
// The message-source palette beside the memo window (Form9), in twips: one label per preset
// caller in a single column, each three board cells wide and one cell high, with a margin of 100
// twips at the left and 50 at the top, and 200 twips of room across and 100 down in all.

#include <QRectF>
#include <QSizeF>

namespace kz::geometry::sources {

struct Layout {
    double cellWidth = 1200; // twips
    int cellHeight = 300;    // twips
};

// The window: three cells and 200 twips wide, one cell per source and 100 twips high.
QSizeF windowSize(int sources, const Layout &l);

// Source i: the i-th label from the top.
QRectF sourceRect(int index, const Layout &l);

} // namespace kz::geometry::sources
