// The destination palette on a running board: opened under the board, a preset dragged onto a
// person's destination (press on the preset, cursor moved over the destination, release), drops
// that change nothing, and every way of closing it.
#include "board/BoardState.h"
#include "mainwindow/Form1.h"
#include "palette/Form2.h"
#include "ui/ManualDrag.h"
#include "ui/Twips.h"

#include "support/Boxes.h"
#include "support/Desk.h"
#include "support/FileWork.h"
#include "support/TestMain.h"
#include "support/Board.h"
#include "support/Widgets.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <memory>

using namespace kztest;

namespace {

const QList<Person> kPersons = {
    {QStringLiteral("山田"), QStringLiteral("在席")}, {QStringLiteral("佐藤"), QString()},
    {QStringLiteral("鈴木"), QStringLiteral("会議")}, {QStringLiteral("高橋"), QString()},
    {QStringLiteral("田中"), QStringLiteral("在席")},
};
const QStringList kPlaces = {QStringLiteral("会議"),   QStringLiteral("外出"), QStringLiteral("出張"),
                             QStringLiteral("休み"),   QStringLiteral("帰宅"), QStringLiteral("本社"),
                             QStringLiteral("直行直帰")};

} // namespace

class TestPaletteWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensUnderBoardWithRefreshOff();
    void presetDraggedOntoDestinationIsSaved();
    void dropsElsewhereChangeNothing();
    void boardIgnoresNameAndMemoClicksWhileOpen();
    void closesWithButtonAndResize();
    void emptyPaletteSaysHowToAddPresets();
    void followsTheBoardAndStaysOnScreen();

private:
    std::unique_ptr<Desk> desk; // a fresh desk for each test
    Form1 *board = nullptr;
    QPushButton *command1() { return board->findChild<QPushButton *>(QStringLiteral("Command1")); }
    QLabel *preset(int i) { return Form2::loaded() ? element(Form2::loaded(), QStringLiteral("Label1"), i) : nullptr; }
    QLabel *place(int i) { return element(board, QStringLiteral("Label2"), i); }
    bool timer1On() { return board->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive(); }

    // Press on a preset, move the cursor to a point, release there.
    void drag(QLabel *from, QWidget *over, QPoint at)
    {
        QCursor::setPos(from->mapToGlobal(from->rect().center()));
        QTest::mousePress(from, Qt::LeftButton, {}, from->rect().center());
        QVERIFY(ui::dragging());
        QCursor::setPos(over->mapToGlobal(at));
        QTest::mouseMove(over, at);
        QTest::mouseRelease(over, Qt::LeftButton, {}, at);
        QVERIFY(!ui::dragging());
    }
    void drag(QLabel *from, QWidget *over) { drag(from, over, over->rect().center()); }
};

void TestPaletteWindow::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestPaletteWindow::init()
{
    desk = std::make_unique<Desk>();
    desk->writeLocalFiles(kPlaces);
    desk->writePersons(kPersons);
    board = openBoard();
    QVERIFY(QTest::qWaitForWindowActive(board));
    QTest::mouseClick(command1(), Qt::LeftButton);
    QVERIFY(Form2::loaded());
}

void TestPaletteWindow::cleanup()
{
    closeBoard();
    board = nullptr;
}

void TestPaletteWindow::opensUnderBoardWithRefreshOff()
{
    Form2 *palette = Form2::loaded();
    QCOMPARE(kz::boardState().paletteOpen, qint16(1));
    QVERIFY(!timer1On());
    QCOMPARE(palette->frameGeometry().top(), board->frameGeometry().bottom() + 1);
    QCOMPARE(palette->frameGeometry().left(), board->frameGeometry().left());
    QCOMPARE(palette->size(), QSize(ui::pixelsX(2150), ui::pixelsY(1650)));
    QCOMPARE(palette->findChildren<QLabel *>(QStringLiteral("Label1")).size(), 7);
    QCOMPARE(preset(6)->text(), QStringLiteral("直行直帰"));
    QCOMPARE(preset(6)->pos(), QPoint(ui::pixelsX(1050), ui::pixelsY(350)));
    QCOMPARE(preset(4)->pos(), QPoint(ui::pixelsX(50), ui::pixelsY(1250)));
    QCOMPARE(preset(0)->palette().color(QPalette::Window), QColor(128, 255, 128));
}

void TestPaletteWindow::presetDraggedOntoDestinationIsSaved()
{
    drag(preset(5), place(3));
    QCOMPARE(place(3)->text(), QStringLiteral("本社"));
    QCOMPARE(kz::boardState().selectedIndex, qint16(3));
    QList<Person> expected = kPersons;
    expected[3].second = QStringLiteral("本社");
    QVERIFY(fileWorkDone());
    QCOMPARE(desk->personFile(), personDat(expected));
    QCOMPARE(kz::boardState().paletteOpen, qint16(0));
    QTRY_VERIFY(!Form2::loaded());
    QVERIFY(timer1On());
}

void TestPaletteWindow::dropsElsewhereChangeNothing()
{
    drag(preset(6), element(board, QStringLiteral("Label1"), 2)); // a name label
    QCOMPARE(kz::boardState().selectedIndex, qint16(6));
    drag(preset(6), preset(1));                                    // the palette itself
    drag(preset(6), command1());                                   // a button of the board
    // The lowest 10 twips of a destination label in the last row belong to no shown person.
    drag(preset(2), place(4), QPoint(place(4)->width() / 2, place(4)->height() - 1));
    QVERIFY(Form2::loaded());
    QCOMPARE(kz::boardState().paletteOpen, qint16(1));
    QCOMPARE(desk->personFile(), personDat(kPersons));
    QCOMPARE(place(4)->text(), QStringLiteral("在席"));
}

void TestPaletteWindow::boardIgnoresNameAndMemoClicksWhileOpen()
{
    pressAt(element(board, QStringLiteral("Label1"), 1));
    const auto *box = board->findChild<QLineEdit *>(QStringLiteral("Text1")); // made when first opened
    QVERIFY(!box || box->isHidden());
    auto *command2 = board->findChild<QPushButton *>(QStringLiteral("Command2"));
    QTest::mouseClick(command2, Qt::LeftButton);
    QCOMPARE(kz::boardState().memoMode, qint16(0));
    QTest::mousePress(command2, Qt::RightButton);
    QTest::mouseRelease(command2, Qt::RightButton);
    QCOMPARE(kz::boardState().memoMode, qint16(1));
    QVERIFY(Form2::loaded());
}

// With no presets yet the palette says how to make them.
void TestPaletteWindow::emptyPaletteSaysHowToAddPresets()
{
    closeBoard();
    desk = std::make_unique<Desk>();
    desk->writeLocalFiles({});
    desk->writePersons(kPersons);
    board = openBoard();
    QVERIFY(QTest::qWaitForWindowActive(board));
    QTest::mouseClick(command1(), Qt::LeftButton);
    QVERIFY(Form2::loaded());
    auto *hint = Form2::loaded()->findChild<QLabel *>(QStringLiteral("EmptyHint"));
    QVERIFY(hint && hint->isVisible());
    QVERIFY(hint->text().contains(QStringLiteral("Ctrl+P")));
    QVERIFY(Form2::loaded()->rect().contains(hint->geometry()));
}

void TestPaletteWindow::closesWithButtonAndResize()
{
    QVERIFY(command1()->hasFocus());
    QTest::keyClick(command1(), Qt::Key_Return); // the keyboard works the button too
    QVERIFY(!Form2::loaded());
    QCOMPARE(kz::boardState().paletteOpen, qint16(0));
    QVERIFY(timer1On());

    QTest::mouseClick(command1(), Qt::LeftButton);
    QVERIFY(Form2::loaded());
    board->showMinimized();
    QTRY_VERIFY(!Form2::loaded());
    QCOMPARE(kz::boardState().paletteOpen, qint16(0));
    QVERIFY(timer1On());

    board->showNormal();
    QTest::mouseClick(command1(), Qt::LeftButton);
    QVERIFY(Form2::loaded());
    board->close();
    QVERIFY(!Form2::loaded());
}

// The palette goes with the board when the board is moved, and where the board stands so low that
// the palette would leave the screen, the palette is kept on it.
void TestPaletteWindow::followsTheBoardAndStaysOnScreen()
{
    Form2 *palette = Form2::loaded();
    board->move(120, 40);
    QTRY_COMPARE(palette->frameGeometry().topLeft(), board->frameGeometry().bottomLeft() + QPoint(0, 1));

    const QRect screen = board->screen()->availableGeometry();
    board->move(0, screen.bottom() - board->frameGeometry().height() - 10);
    QTRY_COMPARE(palette->frameGeometry().bottom(), screen.bottom());
    QCOMPARE(palette->frameGeometry().left(), 0);
    QVERIFY(Form2::loaded()); // moving is no change of size: the palette stays open
}

KZTEST_MAIN(TestPaletteWindow)
#include "tst_palette_window.moc"
