// The board window on a temporary desk: start-up, captions, the refresh, editing a destination
// by click and keys, the buttons, person.dat missing, growing and shrinking, and two desks on
// one shared folder.
#include "board/BoardState.h"
#include "board/DataFiles.h"
#include "mainwindow/Form1.h"
#include "ui/LongText.h"
#include "ui/Placement.h"
#include "ui/Twips.h"

#include "support/Boxes.h"
#include "support/Desk.h"
#include "support/FileWork.h"
#include "support/TestMain.h"
#include "support/Board.h"
#include "support/Widgets.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <memory>

using namespace kztest;

namespace {

const QList<Person> kTwelve = {
    {QStringLiteral("山田"), QStringLiteral("在席")}, {QStringLiteral("佐藤"), QStringLiteral("会議")},
    {QStringLiteral("鈴木"), QString()},              {QStringLiteral("高橋"), QStringLiteral("外出")},
    {QStringLiteral("田中"), QStringLiteral("在席")}, {QStringLiteral("伊藤"), QString()},
    {QStringLiteral("渡辺"), QStringLiteral("休み")}, {QStringLiteral("中村"), QString()},
    {QStringLiteral("小林"), QStringLiteral("在席")}, {QStringLiteral("加藤"), QString()},
    {QStringLiteral("吉田"), QStringLiteral("出張")}, {QStringLiteral("山本"), QString()},
};

} // namespace

class TestBoardWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpBuildsBoardAtCorner();
    void captionAlternatesEachTick();
    void realTimerAlternatesCaption();
    void menuBarHoldsEveryItem();
    void leftClickTypeEnterSavesWhatEveryDeskReads();
    void rightPressOpensPrefilledDoubleWidthBox();
    void clicksCloseOpenBoxes();
    void enterStoresIntoTheCellTheBoxStandsOver();
    void unstorableTextIsRefusedAndKept();
    void failedSaveIsReported();
    void memoButtonSwitchesNameColours();
    void buttonsShowTheirDesignedColours();
    void longTextIsCutAtItsEndWithATooltip();
    void personFileMissingShowsBoxOnce();
    void personFileGrowsAndShrinks();
    void unusableSettingsStillLayOut();
    void malformedLocalFileIsReportedOnce();
    void showsAtOnceAndFillsInWhenRead();
    void restartRebuildsBoardInPlace();
    void bigOfficeFitsTheScreenAndScrolls();
    void moreThanTheBoardHoldsIsTold();
    void firstStartSaysWhatToDo();
    void twoDesksShareOneFolder();

private:
    std::unique_ptr<Desk> desk; // a fresh desk for each test
    Form1 *board = nullptr;
    Form1 *start(const QList<Person> &persons = kTwelve);
    QLabel *name(int i) { return element(board, QStringLiteral("Label1"), i); }
    QLabel *place(int i) { return element(board, QStringLiteral("Label2"), i); }
    QLineEdit *text1() { return board->findChild<QLineEdit *>(QStringLiteral("Text1")); }
    // The edit box is made when first opened: none yet counts as closed.
    bool editClosed() { return !text1() || text1()->isHidden(); }
};

void TestBoardWindow::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestBoardWindow::init()
{
    desk = std::make_unique<Desk>();
    desk->writeLocalFiles({QStringLiteral("会議"), QStringLiteral("外出"), QStringLiteral("帰宅")});
}

void TestBoardWindow::cleanup()
{
    closeBoard();
    board = nullptr;
}

Form1 *TestBoardWindow::start(const QList<Person> &persons)
{
    desk->writePersons(persons);
    board = openBoard();
    if (!QTest::qWaitForWindowActive(board)) qWarning("the board window did not become active");
    return board;
}

void TestBoardWindow::startUpBuildsBoardAtCorner()
{
    kz::BoardState &s = kz::boardState();
    s.memoMode = 1;
    s.paletteOpen = 1;
    start();
    QCOMPARE(board->frameGeometry().topLeft(), QPoint(0, 0));
    QCOMPARE(board->windowTitle(), QStringLiteral("行き先案内板　［風見盤］  "));
    QCOMPARE(s.memoMode, qint16(0));
    QCOMPARE(s.paletteOpen, qint16(0));
    QCOMPARE(s.boardColumns, 10.0); // from parametr.dat
    QCOMPARE(board->findChildren<QLabel *>(QStringLiteral("Label1")).size(), 12);
    QCOMPARE(board->findChildren<QLabel *>(QStringLiteral("Label2")).size(), 12);

    // Person 11 stands in column 1 of row 1; the grid lies right under the menu bar.
    QWidget *grid = name(0)->parentWidget();
    QCOMPARE(name(11)->geometry(), QRect(QPoint(ui::pixelsX(1000), ui::pixelsY(600)),
                                         QPoint(ui::pixelsX(2000) - 1, ui::pixelsY(900) - 1)));
    QCOMPARE(place(11)->geometry().top(), ui::pixelsY(910));
    QCOMPARE(name(11)->text(), QStringLiteral("山本"));
    QCOMPARE(place(10)->text(), QStringLiteral("出張"));
    QCOMPARE(board->width(), ui::pixelsX(11000));
    // The two bands and, under the last one, the destination button's lower edge 30 twips below.
    QCOMPARE(grid->height(), ui::pixelsY(1230));
    auto *command1 = board->findChild<QPushButton *>(QStringLiteral("Command1"));
    QCOMPARE(command1->geometry().topLeft(), QPoint(ui::pixelsX(10280), ui::pixelsY(930)));
    QCOMPARE(command1->text(), QStringLiteral("行先"));
    QTRY_COMPARE(QCursor::pos(), command1->mapToGlobal(command1->rect().center()));
    QVERIFY(command1->hasFocus());
    QVERIFY(board->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
    QCOMPARE(name(3)->palette().color(QPalette::Window), QColor(255, 255, 0));
    QCOMPARE(place(3)->palette().color(QPalette::Window), QColor(128, 255, 255));
}

void TestBoardWindow::captionAlternatesEachTick()
{
    start();
    auto *command2 = board->findChild<QPushButton *>(QStringLiteral("Command2"));
    tick("Timer2");
    QCOMPARE(board->windowTitle(), QStringLiteral("行き先案内板　［かざみばん］"));
    QCOMPARE(command2->text(), QStringLiteral("メモ"));
    tick("Timer2");
    QCOMPARE(board->windowTitle(), QStringLiteral("行き先案内板　［風見盤］"));
    kz::boardState().hasUnread = 1;
    tick("Timer2");
    QCOMPARE(board->windowTitle(), QStringLiteral("伝言あります　［かざみばん］"));
    QCOMPARE(command2->text(), QStringLiteral("伝言"));
    kz::boardState().hasUnread = 0;
}

void TestBoardWindow::realTimerAlternatesCaption()
{
    start();
    QTRY_COMPARE_WITH_TIMEOUT(board->windowTitle(), QStringLiteral("行き先案内板　［かざみばん］"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(board->windowTitle(), QStringLiteral("行き先案内板　［風見盤］"), 3000);
}

void TestBoardWindow::menuBarHoldsEveryItem()
{
    start();
    const QList<std::tuple<const char *, QString, QString>> items = {
        {"m11", QStringLiteral("データのパス指定(&F)"), QStringLiteral("Ctrl+F")},
        {"m14", QStringLiteral("終了(&X)"), QStringLiteral("Ctrl+X")},
        {"m21", QStringLiteral("名前編集(&N)"), QStringLiteral("Ctrl+N")},
        {"m22", QStringLiteral("行先編集(&P)"), QStringLiteral("Ctrl+P")},
        {"m24", QStringLiteral("伝言元編集(&S)"), QStringLiteral("Ctrl+S")},
        {"m25", QStringLiteral("過去のメモを復活(&U)"), QStringLiteral("Ctrl+U")},
        {"m23", QStringLiteral("全てのメモを削除(&D)"), QStringLiteral("Ctrl+D")},
        {"m3", QStringLiteral("オプション(&O)"), QStringLiteral("Ctrl+O")},
        {"m51", QStringLiteral("ヘルプ(&H)"), QStringLiteral("Ctrl+H")},
        {"m41", QStringLiteral("行き先案内板　［ 風見盤 ］"), QString()},
        {"m43", QStringLiteral("                       Ver. 2.02"), QString()},
    };
    for (const auto &[objectName, caption, shortcut] : items) {
        auto *a = board->findChild<QAction *>(QLatin1String(objectName));
        QVERIFY2(a, objectName);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut().toString(), shortcut);
    }
    QStringList menus;
    for (QAction *a : board->menuBar()->actions()) menus << a->text();
    QCOMPARE(menus, (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("編集(&E)"),
                                 QStringLiteral("オプション(&O)"), QStringLiteral("ヘルプ(&H)")}));

    // The help window opens over the board, yet whole on the screen, title bar included, with
    // the board in a corner of the screen.
    QTRY_VERIFY(!ui::placing(board));
    const QRect room = board->screen()->availableGeometry();
    board->move(room.bottomRight() - QPoint(board->frameGeometry().width() - 1, board->frameGeometry().height() - 1));
    board->findChild<QAction *>(QStringLiteral("m51"))->trigger();
    QWidget *help = board->findChild<QWidget *>(QStringLiteral("HelpWindow"));
    QVERIFY(help && help->isVisible());
    QTRY_VERIFY(!ui::placing(help));
    const QRect helpFrame = help->frameGeometry(), boardFrame = board->frameGeometry();
    QVERIFY2(room.contains(helpFrame) && helpFrame.contains(boardFrame.center()),
             qPrintable(QStringLiteral("help (%1,%2) %3x%4, board (%5,%6) %7x%8")
                            .arg(helpFrame.x()).arg(helpFrame.y()).arg(helpFrame.width()).arg(helpFrame.height())
                            .arg(boardFrame.x()).arg(boardFrame.y()).arg(boardFrame.width()).arg(boardFrame.height())));
    help->close();

    // m11 stops the refresh before the data folder dialog opens.
    board->findChild<QAction *>(QStringLiteral("m11"))->trigger();
    QVERIFY(!board->refreshEnabled());
}

void TestBoardWindow::leftClickTypeEnterSavesWhatEveryDeskReads()
{
    start();
    pressAt(name(4));
    QLineEdit *box = text1();
    QVERIFY(box->isVisible());
    QVERIFY(box->hasFocus());
    QCOMPARE(box->geometry(), place(4)->geometry());
    QVERIFY(place(4)->isHidden());
    QCOMPARE(kz::boardState().blankEditOpen, qint16(1));

    // Commas, a leading double quote and leading blanks would not read back as typed.
    typeText(box, QStringLiteral("  \"至急\" 銀行,郵便局,本社,15時"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(fileWorkDone());
    QVERIFY(box->isHidden());
    QCOMPARE(place(4)->text(), QStringLiteral("＂至急＂ 銀行.郵便局.本社.15時"));
    QVERIFY(place(4)->isVisible());
    QCOMPARE(kz::boardState().blankEditOpen, qint16(0));
    QCOMPARE(kz::boardState().textEditOpen, qint16(0));
    QList<Person> expected = kTwelve;
    expected[4].second = QStringLiteral("＂至急＂ 銀行.郵便局.本社.15時");
    QCOMPARE(desk->personFile(), personDat(expected));
}

void TestBoardWindow::rightPressOpensPrefilledDoubleWidthBox()
{
    start();
    QWidget *hadFocus = QApplication::focusWidget();
    pressAt(name(1), Qt::RightButton);
    QLineEdit *box = text1();
    QVERIFY(box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("会議"));
    QCOMPARE(box->geometry().left(), place(1)->geometry().left());
    QCOMPARE(box->width(), ui::pixelsX(3000) - ui::pixelsX(1000));
    QCOMPARE(QApplication::focusWidget(), hadFocus);
    QCOMPARE(kz::boardState().textEditOpen, qint16(1));

    // Esc closes it without storing; a left click then opens the empty box at once.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(box->isHidden());
    QVERIFY(place(1)->isVisible());
    QCOMPARE(kz::boardState().textEditOpen, qint16(0));
    pressAt(name(2));
    QVERIFY(box->isVisible());
    QVERIFY(box->text().isEmpty());
    QCOMPARE(desk->personFile(), personDat(kTwelve));
}

void TestBoardWindow::clicksCloseOpenBoxes()
{
    start();
    // With the empty box open, a click on any name closes it and opens nothing.
    pressAt(name(2));
    QLineEdit *box = text1();
    pressAt(name(7));
    QVERIFY(box->isHidden());
    QVERIFY(place(2)->isVisible() && place(7)->isVisible());
    // A pre-filled box over one cell closes on a click on another; both cells show again.
    pressAt(name(2), Qt::RightButton);
    pressAt(name(7));
    QVERIFY(box->isHidden());
    QVERIFY(place(2)->isVisible() && place(7)->isVisible());
    // A press right of the grid inside the window maps past the persons and does nothing.
    QCursor::setPos(board->mapToGlobal(QPoint(board->width() - 2, board->height() - 2)));
    QTest::mousePress(name(11), Qt::LeftButton, {}, QPoint(1, 1));
    QVERIFY(box->isHidden());
    QCOMPARE(kz::boardState().blankEditOpen, qint16(0));
}

// A palette drag may leave a preset's index in selectedIndex while the box is open.
void TestBoardWindow::enterStoresIntoTheCellTheBoxStandsOver()
{
    start();
    pressAt(name(1), Qt::RightButton);
    kz::boardState().selectedIndex = 6;
    text1()->setFocus();
    text1()->selectAll();
    typeText(text1(), QStringLiteral("来客中"));
    QTest::keyClick(text1(), Qt::Key_Return);
    QVERIFY(fileWorkDone());
    QList<Person> expected = kTwelve;
    expected[1].second = QStringLiteral("来客中");
    QCOMPARE(desk->personFile(), personDat(expected));
    QCOMPARE(place(6)->text(), QStringLiteral("休み"));
    QVERIFY(place(1)->isVisible());
}

void TestBoardWindow::unstorableTextIsRefusedAndKept()
{
    start();
    pressAt(name(0));
    typeText(text1(), QStringLiteral("在宅") + QString::fromUcs4(U"\U0001F600"));
    MessageBoxes box;
    QTest::keyClick(text1(), Qt::Key_Return);
    QCOMPARE(box.count(), 1);
    QVERIFY(box.lastText().contains(QStringLiteral("U+1F600")));
    QVERIFY(text1()->isVisible());
    QCOMPARE(text1()->text(), QStringLiteral("在宅") + QString::fromUcs4(U"\U0001F600"));
    QCOMPARE(kz::boardState().personPlaces[0], QStringLiteral("在席"));
    QCOMPARE(desk->personFile(), personDat(kTwelve));
}

void TestBoardWindow::failedSaveIsReported()
{
#ifdef Q_OS_WIN
    QSKIP("Windows removes a folder only when the last program watching it lets go: the board's own watch keeps "
          "the shared folder, which cannot be made to vanish under it here");
#endif
    start();
    QVERIFY(QFile::remove(desk->shared(QStringLiteral("person.dat"))));
    QVERIFY(QDir(desk->shared(QString())).removeRecursively());
    pressAt(name(3));
    typeText(text1(), QStringLiteral("帰宅"));
    MessageBoxes box;
    QTest::keyClick(text1(), Qt::Key_Return);
    QVERIFY(fileWorkDone());
    QCOMPARE(box.count(), 1);
    QVERIFY2(box.lastText().contains(QStringLiteral("person.dat")), qPrintable(box.lastText()));
    QVERIFY(!QFile::exists(desk->shared(QStringLiteral("person.dat"))));
    QDir(desk->dir.path()).mkdir(QStringLiteral("share"));
}

void TestBoardWindow::memoButtonSwitchesNameColours()
{
    start();
    auto *command2 = board->findChild<QPushButton *>(QStringLiteral("Command2"));
    QTest::mouseClick(command2, Qt::LeftButton);
    QCOMPARE(kz::boardState().memoMode, qint16(1));
    for (int i : {0, 11}) {
        QCOMPARE(name(i)->palette().color(QPalette::Window), QColor(255, 128, 0));
        QCOMPARE(place(i)->palette().color(QPalette::Window), QColor(128, 255, 255));
    }
    // In memo mode the destination button does nothing but close the edit box.
    QTest::mouseClick(board->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(kz::boardState().paletteOpen, qint16(0));
    // The right button switches back, and raises no click.
    QTest::mousePress(command2, Qt::RightButton);
    QTest::mouseRelease(command2, Qt::RightButton);
    QCOMPARE(kz::boardState().memoMode, qint16(0));
    QCOMPARE(name(5)->palette().color(QPalette::Window), QColor(255, 255, 0));
}

void TestBoardWindow::personFileMissingShowsBoxOnce()
{
    QFile::remove(desk->shared(QStringLiteral("person.dat")));
    kz::boardState().personCount = 0;
    MessageBoxes box;
    board = openBoard();
    QTRY_COMPARE(box.count(), 1);
    QCOMPARE(box.lastTitle(), QStringLiteral("データファイルが見つかりません"));
    // It says that the list is not there yet and how to make it.
    QVERIFY2(box.lastText().contains(QStringLiteral("まだ名簿（person.dat）がありません"))
                 && box.lastText().contains(QStringLiteral("Ctrl+N")),
             qPrintable(box.lastText()));
    QCOMPARE(kz::boardState().personFileMissing, qint16(1));
    QVERIFY(name(0)->isHidden());
    // The refresh keeps trying quietly, with no second box, and shows the board as soon as
    // person.dat is back.
    tick("Timer1");
    QCOMPARE(box.count(), 1);
    QVERIFY(name(0)->isHidden());
    desk->writePersons(kTwelve);
    tick("Timer1");
    QCOMPARE(box.count(), 1);
    QCOMPARE(kz::boardState().personFileMissing, qint16(0));
    QVERIFY(name(11)->isVisible());
    QCOMPARE(name(11)->text(), QStringLiteral("山本"));
    QVERIFY(board->findChild<QPushButton *>(QStringLiteral("Command1"))->isVisible());
}

void TestBoardWindow::personFileGrowsAndShrinks()
{
    start(kTwelve.mid(0, 3));
    QCOMPARE(board->width(), ui::pixelsX(4800));
    desk->writePersons(kTwelve);
    tick("Timer1");
    QCOMPARE(board->width(), ui::pixelsX(11000));
    QVERIFY(name(11)->isVisible());
    QCOMPARE(name(11)->text(), QStringLiteral("山本"));
    QCOMPARE(place(10)->text(), QStringLiteral("出張"));
    QVERIFY(board->findChild<QPushButton *>(QStringLiteral("Command1"))->isVisible());

    desk->writePersons(kTwelve.mid(0, 2));
    tick("Timer1");
    QVERIFY(name(1)->isVisible());
    for (int i = 2; i < 12; ++i) QVERIFY(name(i)->isHidden() && place(i)->isHidden());
    // A press where a hidden cell stood names nobody.
    QCursor::setPos(name(0)->mapToGlobal(QPoint(ui::pixelsX(2500), 5)));
    QTest::mousePress(name(1), Qt::LeftButton);
    QVERIFY(editClosed());
}

void TestBoardWindow::unusableSettingsStillLayOut()
{
    writeBytes(desk->local(QStringLiteral("parametr.dat")),
                lines({integer(0), integer(0), integer(-5),
                                  integer(0), integer(0), QStringLiteral("山田")}));
    start();
    QCOMPARE(kz::boardState().cellWidth, -5.0); // the stored value stays
    QCOMPARE(name(11)->geometry().topLeft(), QPoint(ui::pixelsX(1200), ui::pixelsY(600)));
    pressAt(name(11));
    QVERIFY(text1()->isVisible());
    QCOMPARE(kz::boardState().selectedIndex, qint16(11));
}

// The colour most of a widget's pixels show, and the share of them that show it (a small
// button gives much of its face to its edges, caption and focus frame).
static std::pair<QColor, double> mainColour(QWidget *w)
{
    const QImage image = w->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) & 0xffffff];
    const auto most = std::max_element(counts.cbegin(), counts.cend());
    return {QColor(most.key()), double(*most) / (image.width() * image.height())};
}

// The style's shading must not change the designed colours: red and light pink, flat, also
// while pressed, with the caption on them.
void TestBoardWindow::buttonsShowTheirDesignedColours()
{
    start();
    auto *command1 = board->findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *command2 = board->findChild<QPushButton *>(QStringLiteral("Command2"));
    for (bool down : {false, true}) {
        command1->setDown(down);
        command2->setDown(down);
        const auto [red, redShare] = mainColour(command1);
        QCOMPARE(red, QColor(255, 0, 0));
        QVERIFY2(redShare > 0.35, qPrintable(QString::number(redShare)));
        const auto [pink, pinkShare] = mainColour(command2);
        QCOMPARE(pink, QColor(255, 192, 192));
        QVERIFY2(pinkShare > 0.35, qPrintable(QString::number(pinkShare)));
    }
    command1->setDown(false);
    command2->setDown(false);
    QVERIFY(command1->hasFocus()); // and it still acts as a button: Enter opens the palette
    QTest::keyClick(command1, Qt::Key_Return);
    QCOMPARE(kz::boardState().paletteOpen, qint16(1));
}

// A destination longer than its cell shows its beginning, cut at the end, and the whole text as
// the label's tooltip; one that fits keeps no tooltip. The label's text stays whole.
void TestBoardWindow::longTextIsCutAtItsEndWithATooltip()
{
    QList<Person> persons = kTwelve;
    const QString longPlace = QStringLiteral("外出（１５時戻り）");
    persons[1].second = longPlace;
    start(persons);
    QLabel *cut = place(1);
    QCOMPARE(cut->text(), longPlace);
    QVERIFY(ui::textCut(cut));
    // Centred, it would lose its first character: cut, its beginning shows at the left edge.
    const QImage shown = cut->grab().toImage();
    const QColor back(128, 255, 255);
    int firstInk = shown.width();
    for (int x = 1; x < shown.width() - 1 && firstInk == shown.width(); ++x)
        for (int y = 2; y < shown.height() - 2; ++y)
            if (shown.pixelColor(x, y) != back) { firstInk = x; break; }
    QVERIFY2(firstInk <= 4, qPrintable(QString::number(firstInk)));
    QCOMPARE(cut->toolTip(), longPlace);

    QVERIFY(!ui::textCut(place(0)));
    place(0)->grab();
    QVERIFY(place(0)->toolTip().isEmpty());
}

void TestBoardWindow::malformedLocalFileIsReportedOnce()
{
    writeBytes(desk->local(QStringLiteral("place.dat")),
                lines({integer(4), QStringLiteral("会議")}));
    MessageBoxes box;
    desk->writePersons(kTwelve);
    board = openBoard(); // the box comes over the board once it shows
    QTRY_COMPARE(box.count(), 1);
    QCOMPARE(box.lastTitle(), QStringLiteral("風見盤"));
    QVERIFY2(box.lastText().contains(QStringLiteral("place.dat")), qPrintable(box.lastText()));
    QVERIFY(board->isVisible());
    tick("Timer1");
    QCOMPARE(box.count(), 1);
}

namespace {

// An office of `count` persons, 社員1 to 社員<count>, all in.
QList<Person> staff(int count)
{
    QList<Person> persons;
    for (int i = 1; i <= count; ++i) persons.append({QStringLiteral("社員%1").arg(i), QStringLiteral("在席")});
    return persons;
}

} // namespace

// 101 persons at four to a row are taller than the screen: the window keeps to the screen's work
// area and the grid scrolls, laid out as designed; the keyboard cursor brings the last cell into
// sight.
void TestBoardWindow::bigOfficeFitsTheScreenAndScrolls()
{
    writeBytes(desk->local(QStringLiteral("parametr.dat")),
               lines({integer(4), integer(5), integer(1200), integer(300), integer(10), QStringLiteral("社員3")}));
    start(staff(101));
    const QRect screen = board->screen()->availableGeometry();
    QVERIFY2(screen.contains(board->frameGeometry()), qPrintable(QStringLiteral("%1 x %2").arg(board->width()).arg(board->height())));
    QCOMPARE(name(100)->geometry().topLeft(), QPoint(0, ui::pixelsY(25 * 600)));
    QCOMPARE(name(100)->text(), QStringLiteral("社員101"));
    QVERIFY(name(100)->visibleRegion().isEmpty());
    QWidget *grid = name(0)->parentWidget();
    for (int i = 0; i < 5 && QApplication::focusWidget() != grid; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(grid, Qt::Key_End);
    QTRY_VERIFY(!name(100)->visibleRegion().isEmpty());
    QTest::keyClick(grid, Qt::Key_Home);
    QTRY_VERIFY(!name(0)->visibleRegion().isEmpty());
}

// A person.dat of 120 persons: the board says why it cannot show them all, shows the first 101,
// and says on the board that 19 are missing.
void TestBoardWindow::moreThanTheBoardHoldsIsTold()
{
    desk->writePersons(staff(120));
    MessageBoxes box;
    board = openBoard();
    QTRY_COMPARE(box.count(), 1);
    QCOMPARE(box.lastTitle(), QStringLiteral("名簿を読めません"));
    QVERIFY2(box.lastText().contains(QStringLiteral("120 人の名簿は読めません。一度に出せるのは 101 人までです")),
             qPrintable(box.lastText()));
    QCOMPARE(name(100)->text(), QStringLiteral("社員101"));
    auto *notShown = board->findChild<QLabel *>(QStringLiteral("NotShown"));
    QVERIFY(notShown->isVisible());
    QCOMPARE(notShown->text(), QStringLiteral("ほか 19 人は出せません"));
    // Back to 101: the sign goes.
    desk->writePersons(staff(101));
    tick("Timer1");
    QTRY_VERIFY(notShown->isHidden());
    QCOMPARE(box.count(), 1);
}

// No shared folder given yet and no list: the first box, over the board, says what to do.
void TestBoardWindow::firstStartSaysWhatToDo()
{
    QFile::remove(desk->local(QStringLiteral("pathfile.dat")));
    MessageBoxes box;
    board = openBoard();
    QTRY_COMPARE(box.count(), 1);
    QVERIFY(board->isVisible());
    QCOMPARE(box.lastTitle(), QStringLiteral("はじめに"));
    for (const QString &step : {QStringLiteral("共有フォルダがまだ指定されていません"), QStringLiteral("Ctrl+F"),
                                QStringLiteral("Ctrl+N")})
        QVERIFY2(box.lastText().contains(step), qPrintable(box.lastText()));
}

// The window shows before its files are read (no event has been handled yet when open() returns,
// so its read cannot have landed): an empty board saying "読み込み中…", whose menu items that act on
// the record wait for the read and whose other items do not; then it fills in.
void TestBoardWindow::showsAtOnceAndFillsInWhenRead()
{
    desk->writeLocalFiles({QStringLiteral("会議")}, {}, QStringLiteral("高橋"));
    desk->writePersons(kTwelve);
    MessageBoxes box;
    board = Form1::open();
    auto *loading = board->findChild<QLabel *>(QStringLiteral("Loading"));
    QVERIFY(loading->isVisible());
    QCOMPARE(loading->text(), QStringLiteral("読み込み中…"));
    QVERIFY(name(0)->isHidden());
    auto *names = board->findChild<QAction *>(QStringLiteral("m21"));
    QVERIFY(!names->isEnabled());
    QVERIFY(board->findChild<QAction *>(QStringLiteral("m14"))->isEnabled());
    QVERIFY(fileWorkDone());
    QVERIFY(loading->isHidden());
    QVERIFY(names->isEnabled());
    QCOMPARE(name(11)->text(), QStringLiteral("山本"));
    QVERIFY(name(11)->isVisible());
    // The keyboard cursor on the user's own cell.
    QCOMPARE(control(name(0)->parentWidget(), "CursorMark")->geometry(), name(3)->geometry().united(place(3)->geometry()));
    QCOMPARE(box.count(), 0);
}

// The names editor's restart: a new board with cells for the new list, where the old one stood;
// it shows the list it had until its read lands.
void TestBoardWindow::restartRebuildsBoardInPlace()
{
    start(kTwelve.mid(0, 2));
    desk->writePersons(kTwelve.mid(0, 4));
    Form1::restartAt(1500, 750);
    Form1 *again = Form1::loaded();
    QVERIFY(again && again != board);
    board = again;
    // Until its read lands (no event has been handled yet) it shows the board as the desk knew it.
    QCOMPARE(name(1)->text(), QStringLiteral("佐藤"));
    QVERIFY(name(1)->isVisible());
    QVERIFY(board->findChild<QLabel *>(QStringLiteral("Loading"))->isHidden());
    QVERIFY(fileWorkDone());
    QCOMPARE(board->frameGeometry().topLeft(), QPoint(100, 50));
    QCOMPARE(board->findChildren<QLabel *>(QStringLiteral("Label1")).size(), 4);
    QCOMPARE(name(3)->text(), QStringLiteral("高橋"));
}

// Desk A is a real board process; desk B is this process's board; desk C writes person.dat the
// way kazamiban-ctl does. A board process shows nothing a test can read, so A's part is to run
// on the same folder without disturbing it: its refreshes never write person.dat, and the
// changes of B and C both survive. B's refresh shows C's change within one refresh.
void TestBoardWindow::twoDesksShareOneFolder()
{
    start();
    const QString share = QDir(desk->shared(QString())).absolutePath() + QLatin1Char('/');
    QTemporaryDir deskA, deskC;
    for (const QTemporaryDir *d : {&deskA, &deskC}) {
        writeBytes(d->filePath(QStringLiteral("pathfile.dat")), lines({share}));
        QFile::copy(desk->local(QStringLiteral("parametr.dat")), d->filePath(QStringLiteral("parametr.dat")));
    }
    QProcess a;
    a.setWorkingDirectory(deskA.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    a.setProcessEnvironment(env);
    a.start(QStringLiteral(KAZAMIBAN_BIN_DIR "/kazamiban"), {});
    QVERIFY(a.waitForStarted());

    pressAt(name(6));
    typeText(text1(), QStringLiteral("出社"));
    QTest::keyClick(text1(), Qt::Key_Return);
    QVERIFY(fileWorkDone());

    kz::BoardState c;
    const kz::DeskPaths cPaths{deskC.path()};
    kz::loadDataFolder(c, cPaths);
    QVERIFY(kz::loadPersons(c, cPaths));
    c.personPlaces[2] = QStringLiteral("研修");
    QVERIFY(kz::savePersons(c, cPaths, kz::PersonsChange::place(2)));

    QTRY_COMPARE_WITH_TIMEOUT(place(2)->text(), QStringLiteral("研修"), 7000);
    QCOMPARE(a.state(), QProcess::Running);
    QList<Person> expected = kTwelve;
    expected[6].second = QStringLiteral("出社");
    expected[2].second = QStringLiteral("研修");
    QCOMPARE(desk->personFile(), personDat(expected));
    a.kill();
    a.waitForFinished();
}

KZTEST_MAIN(TestBoardWindow)
#include "tst_board_window.moc"
