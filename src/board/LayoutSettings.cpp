#include "board/LayoutSettings.h"

#include <cmath>

namespace kz {

namespace {

// Columns are counted in whole cells (Mod takes the count to the nearest whole number), so a value
// that rounds to 0, or one too large for a 16-bit Mod, lays out nothing; the int16 fields end at
// 32767 anyway. A width must be above 0.
const std::array<LayoutSetting, kLayoutSettingCount> kSettings{{
    {u"行き先案内板の横並び数", &BoardState::boardColumns, nullptr, 10, LayoutSetting::Range::WholeCount, 10},
    {u"行き先データの縦並び数", nullptr, &BoardState::paletteRows, 5, LayoutSetting::Range::WholeCount, 5},
    {u"案内板の幅", &BoardState::cellWidth, nullptr, 1200, LayoutSetting::Range::Positive, 1200},
    {u"案内板の高さ", nullptr, &BoardState::cellHeight, 300, LayoutSetting::Range::WholeCount, 300},
    // A desk without parametr.dat starts at 10 points; a size the board cannot use keeps the
    // designed 9.75.
    {u"フォントのサイズ", nullptr, &BoardState::labelFontSize, 10, LayoutSetting::Range::WholeCount, 9.75},
}};

} // namespace

const std::array<LayoutSetting, kLayoutSettingCount> &layoutSettings() { return kSettings; }

void LayoutSetting::setValue(BoardState &s, double v) const
{
    if (isInteger())
        s.*integer = qint16(v);
    else
        s.*number = v;
}

bool LayoutSetting::usable(double v) const
{
    if (!std::isfinite(v)) return false;
    if (range == Range::Positive) return v > 0;
    const double whole = std::nearbyint(v);
    return whole >= 1 && whole <= 32767;
}

QString LayoutSetting::rangeText() const
{
    return range == Range::Positive ? QStringLiteral("0 より大きい数") : QStringLiteral("1 から 32767 までの数");
}

void setLayoutDefaults(BoardState &s)
{
    for (const LayoutSetting &setting : kSettings) setting.setValue(s, setting.byDefault);
}

double usableBoardColumns(const BoardState &s) { return kSettings[kBoardColumnsSetting].usableValue(s); }
double usableCellWidth(const BoardState &s) { return kSettings[kCellWidthSetting].usableValue(s); }
qint16 usableCellHeight(const BoardState &s) { return qint16(kSettings[kCellHeightSetting].usableValue(s)); }
qint16 usablePaletteRows(const BoardState &s) { return qint16(kSettings[kPaletteRowsSetting].usableValue(s)); }
double usableFontSize(const BoardState &s) { return kSettings[kFontSizeSetting].usableValue(s); }

} // namespace kz
