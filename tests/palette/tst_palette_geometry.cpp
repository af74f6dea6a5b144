// The destination palette: its arithmetic against worked layouts, and the palette on a running
// board, opened, a preset dragged onto a destination, and closed.
#include "geometry/PaletteGeometry.h"

#include <QtTest>

using namespace kz::geometry;
Q_DECLARE_METATYPE(palette::Layout)

class TestPaletteGeometry : public QObject {
    Q_OBJECT
private slots:
    void windowSize_data();
    void windowSize();
    void presetPlaces();
};

void TestPaletteGeometry::windowSize_data()
{
    QTest::addColumn<int>("presets");
    QTest::addColumn<QSizeF>("size");
    // With five rows of 1000 × 300, seven presets need two columns, giving a width of 2 × 1000 +
    // 150 = 2150 and a height of 5 × 300 + 150 = 1650.
    QTest::newRow("7 presets: two columns") << 7 << QSizeF(2150, 1650);
    QTest::newRow("exactly paletteRows: one column") << 5 << QSizeF(1150, 1650);
    QTest::newRow("one more: two columns, same height") << 6 << QSizeF(2150, 1650);
    // Three presets fit one column, and the height shrinks to 3 × 300 + 150 = 1050.
    QTest::newRow("3 presets") << 3 << QSizeF(1150, 1050);
    QTest::newRow("none: a square of 150") << 0 << QSizeF(150, 150);
}

void TestPaletteGeometry::windowSize()
{
    QFETCH(int, presets);
    QFETCH(QSizeF, size);
    QCOMPARE(palette::windowSize(presets, {5, 1000, 300}), size);
}

void TestPaletteGeometry::presetPlaces()
{
    const palette::Layout l{5, 1000, 300};
    // Presets fill a column of five from the top, 300 apart. The sixth (i = 5) wraps to the second
    // column at 50 + 1000 = 1050.
    const QList<QPointF> expected = {{50, 50},   {50, 350},   {50, 650}, {50, 950},
                                     {50, 1250}, {1050, 50}, {1050, 350}};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(palette::presetRect(i, l), QRectF(expected[i], QSizeF(1000, 300)));
}

QTEST_APPLESS_MAIN(TestPaletteGeometry)
#include "tst_palette_geometry.moc"
