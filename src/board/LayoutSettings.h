#pragma once
// The five layout settings of parametr.dat, in the file's order: the cells side by side, the
// presets per palette column, a cell's width and height in twips, the font size. Each is told
// once here: its caption, what a desk without parametr.dat starts with, which values the board can
// use and what it lays out with instead of one it cannot. The loader, the board's layout and
// palettes, the options dialog and kazamiban-ctl check all ask here.

#include "board/BoardState.h"

#include <QString>

#include <array>

namespace kz {

struct LayoutSetting {
    // Which values the board can use.
    enum class Range {
        WholeCount, // 1 to 32767 once taken to the nearest whole number (a count, a size in int16)
        Positive,   // any finite number above 0
    };

    const char16_t *caption;       // as the options dialog labels it
    double BoardState::*number;    // the field, when it holds a number
    qint16 BoardState::*integer;   // the field, when it holds an int16
    double byDefault;              // a desk without parametr.dat
    Range range;
    double instead;                // what the board uses while the stored value is not usable

    bool isInteger() const { return integer != nullptr; }
    double value(const BoardState &s) const { return isInteger() ? double(s.*integer) : s.*number; }
    // Stores the value; an int16 field takes it as a whole number the caller has made usable.
    void setValue(BoardState &s, double v) const;
    bool usable(double v) const;
    // The stored value when the board can use it, else `instead`; the stored value stays.
    double usableValue(const BoardState &s) const { return usable(value(s)) ? value(s) : instead; }
    // The values the board can use, as a message asks for them: "1 から 32767 までの数".
    QString rangeText() const;
};

enum LayoutField { kBoardColumnsSetting, kPaletteRowsSetting, kCellWidthSetting, kCellHeightSetting, kFontSizeSetting };
inline constexpr int kLayoutSettingCount = 5;

const std::array<LayoutSetting, kLayoutSettingCount> &layoutSettings();

// Every layout setting at its default.
void setLayoutDefaults(BoardState &s);

// Layout values the board can use: a stored value the board cannot use would divide by zero or
// size a window negatively, so layout, hit-testing and the palettes use its `instead` (10 columns,
// 5 rows, 1200 x 300 twips, 9.75 points) while the stored value stays as it is.
double usableBoardColumns(const BoardState &s);
double usableCellWidth(const BoardState &s);
qint16 usableCellHeight(const BoardState &s);
qint16 usablePaletteRows(const BoardState &s);
double usableFontSize(const BoardState &s);

} // namespace kz
