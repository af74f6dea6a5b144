// The board's refresh when other desks change the shared folder: a change saved by another desk
// shows at once while the refresh runs, nothing happens early while it is off, and a refresh
// that reads nothing new still lays the board out when a setting, the window's size or an open
// edit box asks for it.
#include "board/BoardState.h"
#include "board/DataFiles.h"
#include "board/FileWatch.h"
#include "board/MemoFile.h"
#include "mainwindow/BoardRefresh.h"
#include "mainwindow/Form1.h"
#include "ui/Twips.h"

#include "support/Boxes.h"
#include "support/Desk.h"
#include "support/FileWork.h"
#include "support/TestMain.h"
#include "support/Board.h"
#include "support/Widgets.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace kztest;

namespace {

const QList<Person> kFour = {
    {QStringLiteral("山田"), QStringLiteral("在席")},
    {QStringLiteral("佐藤"), QStringLiteral("会議")},
    {QStringLiteral("鈴木"), QString()},
    {QStringLiteral("高橋"), QStringLiteral("外出")},
};

QTimer *timer1() { return Form1::loaded()->findChild<QTimer *>(QStringLiteral("Timer1")); }

} // namespace

class TestBoardRefresh : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { delete desk; }

    void anotherDesksChangesShowAtOnce();
    void nothingHappensEarlyWhileRefreshIsOff();
    void refreshStillLaysOutWhatAsksForIt();

private:
    Desk *desk = nullptr;
    QTemporaryDir otherDir; // another desk on the same shared folder
    kz::DeskPaths other;
    Form1 *board = nullptr;
    void start();
    // Another desk sets person i's destination, as its board or kazamiban-ctl does.
    void setElsewhere(int i, const QString &place);
    QLabel *name(int i) { return element(board, QStringLiteral("Label1"), i); }
    QLabel *place(int i) { return element(board, QStringLiteral("Label2"), i); }
};

void TestBoardRefresh::initTestCase()
{
    desk = new Desk;
    QApplication::setQuitOnLastWindowClosed(false);
    other.workDir = otherDir.path();
    const QString share = QDir(desk->shared(QString())).absolutePath() + QLatin1Char('/');
    writeBytes(other.localFile(QStringLiteral("pathfile.dat")), lines({share}));
}

void TestBoardRefresh::init()
{
    desk->writeLocalFiles({QStringLiteral("会議"), QStringLiteral("外出")});
    QFile::remove(desk->shared(QStringLiteral("山田.mem")));
}

void TestBoardRefresh::cleanup()
{
    closeBoard();
    board = nullptr;
}

void TestBoardRefresh::start()
{
    desk->writePersons(kFour);
    board = openBoard();
    // Only the file watch refreshes within a test's patience; it is set up once the board has
    // been shown, and watches once its first look at the files, on the file queue, has landed.
    timer1()->setInterval(3600 * 1000);
    auto *files = board->findChild<BoardRefresh *>(QStringLiteral("BoardRefresh"));
    QVERIFY(files);
    QTRY_VERIFY(files->fileWatch());
    QVERIFY(fileThreadCaughtUp());
}

void TestBoardRefresh::setElsewhere(int i, const QString &place)
{
    kz::BoardState s;
    kz::loadDataFolder(s, other);
    QVERIFY(kz::loadPersons(s, other));
    s.personPlaces[std::size_t(i)] = place;
    QVERIFY(kz::savePersons(s, other, kz::PersonsChange::place(i)));
}

void TestBoardRefresh::anotherDesksChangesShowAtOnce()
{
    start();
    setElsewhere(2, QStringLiteral("研修"));
    QTRY_COMPARE(place(2)->text(), QStringLiteral("研修"));
    // A second save replaces person.dat again: the watch follows the new file.
    setElsewhere(3, QStringLiteral("帰宅"));
    QTRY_COMPARE(place(3)->text(), QStringLiteral("帰宅"));

    kz::BoardState s;
    kz::loadDataFolder(s, other);
    kz::MemoRecord memo;
    memo.status = 1;
    memo.message = QStringLiteral("折り返しお電話ください。");
    QVERIFY(kz::appendMemo(s, other, QStringLiteral("山田"), memo));
    QTRY_COMPARE(kz::boardState().hasUnread, qint16(1));
}

void TestBoardRefresh::nothingHappensEarlyWhileRefreshIsOff()
{
    start();
    auto *files = board->findChild<BoardRefresh *>(QStringLiteral("BoardRefresh"));
    int noticed = 0;
    connect(files->fileWatch(), &kz::FileWatch::changed, this, [&noticed] { ++noticed; });
    board->setRefreshEnabled(false);
    setElsewhere(2, QStringLiteral("研修"));
    QTRY_VERIFY(noticed > 0);
    QCOMPARE(place(2)->text(), QString());
    board->setRefreshEnabled(true);
    tick();
    QCOMPARE(place(2)->text(), QStringLiteral("研修"));
}

void TestBoardRefresh::refreshStillLaysOutWhatAsksForIt()
{
    start();
    tick();
    // The user widened the window: the refresh sizes it to the grid again.
    board->resize(board->width() + 40, board->height());
    QTRY_COMPARE(board->width(), ui::pixelsX(5000) + 40);
    tick();
    QCOMPARE(board->width(), ui::pixelsX(5000));
    // A setting changed in the record (the options dialog): the next refresh lays out with it.
    kz::boardState().cellWidth = 1200;
    tick();
    QCOMPARE(name(3)->geometry().left(), ui::pixelsX(3600));
    // The destination under an open edit box shows again, as every layout does.
    pressAt(name(1));
    QVERIFY(place(1)->isHidden());
    tick();
    QVERIFY(place(1)->isVisible());
}

KZTEST_MAIN(TestBoardRefresh)
#include "tst_board_window_refresh.moc"
