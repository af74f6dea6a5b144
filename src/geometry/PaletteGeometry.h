#pragma once
// The arithmetic of the destination palette, in twips: presets fill it column by column,
// paletteRows to a column, each label one board cell in size, with a margin of 50 twips at the
// top and the left and 150 twips of room in all. Pure functions over the usable layout values.

#include <QRectF>
#include <QSizeF>

namespace kz::geometry::palette {

struct Layout {
    int paletteRows = 5;     // presets to a column; at least 1
    double cellWidth = 1200; // twips
    int cellHeight = 300;    // twips
};

// Columns: Int(presets / paletteRows + 0.999).
int columnCount(int presets, const Layout &l);

// The window: min(presets, paletteRows) cells high and one cell per column wide, plus 150 twips
// each way. No presets give a square of 150 twips.
QSizeF windowSize(int presets, const Layout &l);

// Preset i: column Int(i / paletteRows), row i Mod paletteRows.
QRectF presetRect(int index, const Layout &l);

} // namespace kz::geometry::palette
