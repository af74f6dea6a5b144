// The memo pad's and the source palette's layouts in twips: every control where the pad has
// always drawn it, each within the pad (an option within its frame), every button one size, and
// the source palette against worked layouts.
#include "geometry/MemoGeometry.h"
#include "geometry/SourcePaletteGeometry.h"

#include <QtTest>

using namespace kz::geometry;

// Checks the memo pad's and the source palette's fixed layouts in twips against hand-worked
// values. Each `*_data` function fills a table whose rows QTest feeds one by one to the slot of
// the same name through QFETCH. `padPlaces` compares each pad rectangle to its expected place,
// keeps it within the pad's kWidth×kHeight and holds every button to kButtonSize.
// `optionsWithinTheirFrames` checks the options against their frames' own coordinates.
// `sourcePalette` checks `windowSize` and `sourceRect` for several source counts and cell sizes.
class TestMemoGeometry : public QObject {
    Q_OBJECT
private slots:
    void padPlaces_data();
    void padPlaces();
    void optionsWithinTheirFrames();
    void sourcePalette_data();
    void sourcePalette();
};

void TestMemoGeometry::padPlaces_data()
{
    QTest::addColumn<QRectF>("place");
    QTest::addColumn<QRectF>("expected");
    QTest::addColumn<bool>("button");
    // The button flag defaults to false, so only rows passed true also have their size compared
    // with kButtonSize.
    const auto row = [](const char *name, const QRectF &place, const QRectF &expected,
                        bool button = false) {
        QTest::newRow(name) << place << expected << button;
    };
    row("Label1", pad::Label1, {360, 120, 855, 255});
    row("Label2", pad::Label2, {1320, 120, 255, 255});
    row("Label3", pad::Label3, {2520, 120, 855, 255});
    row("Label4", pad::Label4, {3360, 120, 735, 255});
    row("Label6", pad::Label6, {240, 1320, 2415, 255});
    row("Label7", pad::Label7, {3240, 1680, 375, 255});
    row("Label8", pad::Label8, {2160, 480, 855, 255});
    row("Label9", pad::Label9, {3120, 480, 975, 255});
    row("Label10", pad::Label10, {3000, 2520, 1095, 255});
    row("Label11", pad::Label11, {360, 2880, 2535, 255});
    row("Text1", pad::Text1, {360, 1560, 2775, 350});
    row("Text2", pad::Text2, {360, 3240, 3495, 1215});
    row("Frame1", pad::Frame1, {120, 720, 3735, 375});
    row("Frame2", pad::Frame2, {240, 2040, 1095, 735});
    row("Frame3", pad::Frame3, {1440, 2040, 1455, 735});
    row("Command3 ﾘｽﾄ", pad::Command3, {3240, 2040, 735, 270}, true);
    // The three rows marked "as drawn" stand at y 4680, while the compose and view buttons below
    // sit at 4670 and 4650 with other x positions; each set is checked separately.
    row("Command4 削除 as drawn", pad::Command4, {960, 4680, 735, 270}, true);
    row("Command1 ｷｬﾝｾﾙ as drawn", pad::Command1, {2040, 4680, 735, 270}, true);
    row("Command2 送信 as drawn", pad::Command2, {3120, 4680, 735, 270}, true);
    row("compose: ｷｬﾝｾﾙ", pad::composeCancel, {2415, 4670, 735, 270}, true);
    row("compose: 送信", pad::composeSend, {3215, 4670, 735, 270}, true);
    row("view: ｷｬﾝｾﾙ", pad::viewCancel, {2380, 4650, 735, 270}, true);
    row("view: 削除", pad::viewDelete, {3200, 4650, 735, 270}, true);
    row("Border", pad::Border, {0, 0, 4215, 5055});
    row("Shape1", pad::Shape1, {240, 3120, 3735, 1455});
}

// Each control stands where the pad has always drawn it, inside the pad; a button is a button's
// size.
void TestMemoGeometry::padPlaces()
{
    QFETCH(QRectF, place);
    QFETCH(QRectF, expected);
    QFETCH(bool, button);
    QCOMPARE(place, expected);
    // The border row (0, 0, 4215, 5055) must fit inside the 4215 by 5070 pad, so its width equals
    // the pad's.
    QVERIFY(QRectF(0, 0, pad::kWidth, pad::kHeight).contains(place));
    if (button) QCOMPARE(place.size(), pad::kButtonSize);
}

void TestMemoGeometry::optionsWithinTheirFrames()
{
    QCOMPARE(QSizeF(pad::kWidth, pad::kHeight), QSizeF(4215, 5070));
    const QRectF frames[] = {pad::Frame1, pad::Frame2, pad::Frame3};
    // Index 0 is never read because options are numbered from 1: options 1 to 4 map to Frame1, 5
    // and 6 to Frame2, 7 and 8 to Frame3.
    const int frameOf[9] = {0, 0, 0, 0, 1, 1, 2, 2, 2};
    for (int n = 1; n <= 8; ++n) {
        // The frame is rebuilt at the origin because option coordinates are relative to their
        // frame. For example, Option[7] at (0, 240) must lie within Frame3's 1455 by 735.
        const QRectF frame(QPointF(0, 0), frames[frameOf[n]].size());
        QVERIFY2(frame.contains(pad::Option[n].topLeft()), qPrintable(QString::number(n)));
        QCOMPARE(pad::Option[n].height(), 255.0);
    }
    QCOMPARE(pad::Option[2], QRectF(840, 120, 735, 255));
    QCOMPARE(pad::Option[7], QRectF(0, 240, 1575, 255));
    QVERIFY(QRectF(QPointF(0, 0), pad::Frame1.size()).contains(pad::Label5));
    QCOMPARE(pad::Line1.y, 480.0);
    QCOMPARE(pad::Line2.x2, 3600.0);
}

void TestMemoGeometry::sourcePalette_data()
{
    QTest::addColumn<int>("sources");
    QTest::addColumn<double>("cellWidth");
    QTest::addColumn<int>("cellHeight");
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<QRectF>("last");
    // The source rectangle is three cell widths wide and starts 100 twips in, so 3×600 = 1800 and
    // the window is 1800 + 200 = 2000. The height is 3×300 + 100 = 1000, and the last top is 50 +
    // 2×300 = 650.
    QTest::newRow("3 sources") << 3 << 600.0 << 300 << QSizeF(2000, 1000)
                               << QRectF(100, 650, 1800, 300);
    QTest::newRow("one source, a fractional width")
        << 1 << 1000.5 << 250 << QSizeF(3201.5, 350) << QRectF(100, 50, 3001.5, 250);
    // Heights in this row reach 101×32767 + 100 = 3309567 twips, and the last top is 50 +
    // 100×32767 = 3276750.
    QTest::newRow("101 sources of the tallest cell: no 32-bit overflow")
        << 101 << 1200.0 << 32767 << QSizeF(3800, 101.0 * 32767 + 100)
        << QRectF(100, 50 + 100.0 * 32767, 3600, 32767);
    // With no sources the window keeps its full width, 3×1200 + 200 = 3800, and only the 100 twips
    // of top and bottom margin as its height.
    QTest::newRow("none: only the margins") << 0 << 1200.0 << 300 << QSizeF(3800, 100) << QRectF();
}

void TestMemoGeometry::sourcePalette()
{
    QFETCH(int, sources);
    QFETCH(double, cellWidth);
    QFETCH(int, cellHeight);
    QFETCH(QSizeF, window);
    QFETCH(QRectF, last);
    const sources::Layout l{cellWidth, cellHeight};
    QCOMPARE(sources::windowSize(sources, l), window);
    // An empty palette has no rectangle to check, so only the window size is compared.
    if (sources == 0) return;
    QCOMPARE(sources::sourceRect(sources - 1, l), last);
    QCOMPARE(sources::sourceRect(0, l).top(), 50.0);
    // The labels stack with no gap, and the last ends 50 twips above the window's foot.
    for (int i = 1; i < sources; ++i)
        QCOMPARE(sources::sourceRect(i, l).top(), sources::sourceRect(i - 1, l).bottom());
    // Worked from the first row, the last label's bottom plus 50 gives the window height: 650 +
    // 300 + 50 = 1000.
    QCOMPARE(last.bottom() + 50, window.height());
}

QTEST_APPLESS_MAIN(TestMemoGeometry)
#include "tst_memo_geometry.moc"
