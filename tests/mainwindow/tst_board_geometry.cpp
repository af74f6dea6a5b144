// The board's layout and hit-testing arithmetic against worked layouts, in twips.
#include "geometry/BoardGeometry.h"

#include <QtTest>

using namespace kz::geometry;
using board::Layout;
// Registered with the meta-type system so that QTest::addColumn and QFETCH can carry a Layout
// through the data tables.
Q_DECLARE_METATYPE(board::Layout)

class TestBoardGeometry : public QObject {
    Q_OBJECT
private slots:
    void windowAndButtons_data();
    void windowAndButtons();
    void cells_data();
    void cells();
    void cellAt_data();
    void cellAt();
    void inWindowCountsEdgesInside();
};

namespace {
// Ten cells to a row, each 1000 x 300 twips: the layout most rows below use.
const Layout kTable{10, 1000, 300};
}

void TestBoardGeometry::windowAndButtons_data()
{
    QTest::addColumn<int>("persons");
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height"); // with 720 twips of frame and menu bar
    QTest::addColumn<QPointF>("destinationButton");
    QTest::addColumn<QPointF>("memoButton");
    // Two bands of 600 twips each give 720 + 1200 = 1920. The destination button sits 720 twips in
    // from the right edge (11000 - 720 = 10280) and 330 twips into the last band (600 + 330 =
    // 930).
    QTest::newRow("12 persons") << 12 << kTable << 11000.0 << 1920.0 << QPointF(10280, 930)
                                << QPointF(10280, 30);
    // One to three persons would need fewer than 4800 twips of width, so the width stays at 4800.
    // The button's x follows the width: 4800 - 720 = 4080.
    QTest::newRow("1 person: width raised to 4800")
        << 1 << kTable << 4800.0 << 1320.0 << QPointF(4080, 330) << QPointF(4080, 30);
    QTest::newRow("3 persons: 4000 raised to 4800")
        << 3 << kTable << 4800.0 << 1320.0 << QPointF(4080, 330) << QPointF(4080, 30);
    QTest::newRow("exactly one full row") << 10 << kTable << 11000.0 << 1320.0
                                          << QPointF(10280, 330) << QPointF(10280, 30);
    QTest::newRow("one more: second row, same width")
        << 11 << kTable << 11000.0 << 1920.0 << QPointF(10280, 930) << QPointF(10280, 30);
    QTest::newRow("no persons: one band for the buttons")
        << 0 << kTable << 4800.0 << 1320.0 << QPointF(4080, 330) << QPointF(4080, 30);
    // One band per person gives a grid 60600 twips tall, and the button's y is 100 * 600 + 330 =
    // 60330. Both exceed 32767, so 16-bit arithmetic would fail these values.
    QTest::newRow("101 persons in one column: no 16-bit overflow")
        << 101 << Layout{1, 1000, 300} << 4800.0 << 720.0 + 101 * 600 << QPointF(4080, 60330)
        << QPointF(4080, 30);
}

void TestBoardGeometry::windowAndButtons()
{
    QFETCH(int, persons);
    QFETCH(Layout, layout);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QPointF, destinationButton);
    QFETCH(QPointF, memoButton);
    QCOMPARE(board::windowWidth(persons, layout), width);
    QCOMPARE(board::windowHeight(persons, layout, 720), height);
    // Below the menu bar the window holds the bands and what reaches under the last one: the
    // destination button's lower edge, 30 twips below it.
    QCOMPARE(board::gridHeight(persons, layout), height - 720 + 30);
    // The grid's height and the destination button's bottom edge must agree: for 12 persons, 930 +
    // 300 = 1230 = 1920 - 720 + 30.
    QCOMPARE(board::gridHeight(persons, layout),
             board::destinationButtonRect(persons, layout, width).bottom());
    QCOMPARE(board::destinationButtonRect(persons, layout, width),
             QRectF(destinationButton, QSizeF(550, 300)));
    QCOMPARE(board::memoButtonRect(width), QRectF(memoButton, QSizeF(550, 300)));
}

void TestBoardGeometry::cells_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QRectF>("name");
    QTest::addColumn<QRectF>("destination");
    // Index 11 at ten columns is row 1, column 1, so x = 1000 and y = 600. The destination label
    // sits 10 twips below the name label's bottom edge, at y = 910.
    QTest::newRow("person 11 of 12") << 11 << kTable << QRectF(1000, 600, 1000, 300)
                                     << QRectF(1000, 910, 1000, 300);
    QTest::newRow("person 0") << 0 << kTable << QRectF(0, 0, 1000, 300) << QRectF(0, 310, 1000, 300);
    // At a fractional column count, the expected cell for index 12 is back at row 0, column 0.
    QTest::newRow("12.5 columns: person 12 in the cell of person 0")
        << 12 << Layout{12.5, 1000, 300} << QRectF(0, 0, 1000, 300) << QRectF(0, 310, 1000, 300);
    QTest::newRow("person 100 in one column")
        << 100 << Layout{1, 1000, 300} << QRectF(0, 60000, 1000, 300)
        << QRectF(0, 60310, 1000, 300);
}

void TestBoardGeometry::cells()
{
    QFETCH(int, index);
    QFETCH(Layout, layout);
    QFETCH(QRectF, name);
    QFETCH(QRectF, destination);
    QCOMPARE(board::nameRect(index, layout), name);
    QCOMPARE(board::destinationRect(index, layout), destination);
    // The box opened without prefill lies exactly over the destination label; the prefilled box is
    // twice as wide (2000 twips here).
    QCOMPARE(board::editRect(index, layout, false), destination);
    QCOMPARE(board::editRect(index, layout, true).width(), 2 * layout.cellWidth);
}

void TestBoardGeometry::cellAt_data()
{
    QTest::addColumn<QPointF>("point");  // screen twips
    QTest::addColumn<QPointF>("origin"); // the grid's top-left corner on the screen
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<int>("index");
    // A pixel of (80, 90) at 15 twips per pixel is the point (1200, 1350). Relative to the grid
    // that is (1200, 650): column 1 of row 1, so the index is 10 + 1 = 11.
    QTest::newRow("pixel (80, 90) at 15 twips, 700 above the grid")
        << QPointF(1200, 1350) << QPointF(0, 700) << kTable << 11;
    QTest::newRow("real client origin") << QPointF(1200 + 45, 1350 - 700 + 450)
                                        << QPointF(45, 450) << kTable << 11;
    // A y of 605 is past the first 600-twip band, so the press lands in row 1 even though the
    // destination label reaches down to 610.
    QTest::newRow("lowest 10 twips of a destination label: the cell below")
        << QPointF(500, 700 + 605) << QPointF(0, 700) << kTable << 10;
    QTest::newRow("just above them: the cell itself")
        << QPointF(500, 700 + 595) << QPointF(0, 700) << kTable << 0;
    // A y 400 twips above the grid still gives row 0, so column 1 gives index 1.
    QTest::newRow("less than a band above the grid counts as row 0")
        << QPointF(1500, 700 - 400) << QPointF(0, 700) << kTable << 1;
    QTest::newRow("right of the grid: a later row's index")
        << QPointF(10500, 800) << QPointF(0, 700) << kTable << 10;
    // Just left of the grid the expected index is -1, so callers must treat negative indices as no
    // cell.
    QTest::newRow("left of the grid: negative") << QPointF(-10, 800) << QPointF(0, 700) << kTable
                                                << -1;
    // Row 1 at 12.5 columns gives 12.5, which must come out as index 12.
    QTest::newRow("12.5 columns round the index")
        << QPointF(500, 700 + 700) << QPointF(0, 700) << Layout{12.5, 1000, 300} << 12;
}

void TestBoardGeometry::cellAt()
{
    QFETCH(QPointF, point);
    QFETCH(QPointF, origin);
    QFETCH(Layout, layout);
    QFETCH(int, index);
    QCOMPARE(board::cellAt(point.x(), point.y(), origin.x(), origin.y(), layout), index);
}

void TestBoardGeometry::inWindowCountsEdgesInside()
{
    // Both corners count as inside, including the right and bottom edges at 11000 and 1920. Half a
    // twip beyond an edge does not.
    const QRectF outer(0, 0, 11000, 1920);
    QVERIFY(board::inWindow(11000, 1920, outer));
    QVERIFY(board::inWindow(0, 0, outer));
    QVERIFY(!board::inWindow(11000.5, 100, outer));
    QVERIFY(!board::inWindow(100, -1, outer));
}

// The tests need no QApplication instance, since only plain geometry is checked.
QTEST_APPLESS_MAIN(TestBoardGeometry)
#include "tst_board_geometry.moc"
