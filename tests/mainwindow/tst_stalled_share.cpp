// The board over a shared folder that stops answering for a while (stallfs between the board and
// the folder): the window goes on, what is typed meanwhile shows at once and is stored, in the
// order typed, when the share answers again, and the refresh resumes by itself; closing the board
// waits for a save under way, a bounded time, and says so when the share stays silent. A board
// started while the share is silent shows at once and fills in when it answers; the names
// editor's write and the board's restart after it leave the window going, and so do reading a
// memo and watching a file another desk replaced just before the share fell silent.
#include "support/Boxes.h"
#include "support/Desk.h"
#include "support/FileWork.h"
#include "support/TestMain.h"
#include "support/Board.h"
#include "support/Widgets.h"

#include "mainwindow/Form1.h"
#include "memos/Form7.h"
#include "memos/MemoTextBox.h"
#include "settings/Form3.h"

#include "board/FileQueue.h"
#include "board/HoldPoints.h"
#include "ui/Saving.h"

#include <QtTest>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using namespace kztest;

namespace {

const QList<Person> kThree = {
    {QStringLiteral("山田"), QStringLiteral("在席")},
    {QStringLiteral("佐藤"), QStringLiteral("会議")},
    {QStringLiteral("鈴木"), QString()},
};

#ifdef Q_OS_LINUX
// Whether a FUSE file system is mounted at the folder (only Linux has /proc/self/mounts).
bool mounted(const QString &mountPoint)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly)) return false;
    const QByteArray needle = " " + QDir(mountPoint).absolutePath().toUtf8() + " fuse";
    return mounts.readAll().contains(needle);
}
#endif

// Lets the share answer after `ms` whatever the window's thread is doing, so that a window that
// waits on the share fails the test instead of hanging it; `released` tells whether it had to.
class ReleaseLater {
public:
    ReleaseLater(qint64 server, int ms)
        : m_thread([this, server, ms] {
            for (int waited = 0; waited < ms && !m_cancelled; waited += 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (m_cancelled) return;
#ifdef Q_OS_UNIX
            ::kill(pid_t(server), SIGUSR2);
#else
            Q_UNUSED(server);
#endif
            released = true;
        })
    {
    }
    ~ReleaseLater()
    {
        m_cancelled = true;
        m_thread.join();
    }
    std::atomic<bool> released{false};

private:
    std::atomic<bool> m_cancelled{false};
    std::thread m_thread;
};

bool finishSavesShowing()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("FinishSaves") && w->isVisible()) return true;
    return false;
}

} // namespace

class TestStalledShare : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void typedDuringStallIsStoredInOrderAndRefreshResumes();
    void closingWaitsForASaveUnderWay_data();
    void closingWaitsForASaveUnderWay();
    void startedWhileSilentShowsAtOnceAndFillsIn();
    void namesWrittenWhileSilentKeepTheBoardGoing();
    void memoReadWhileSilentKeepsTheWindowGoing();
    void watchGivenAReplacedFileAsTheShareFallsSilent();

private:
    Desk *desk = nullptr;
    QProcess stallfs;
    QString backing; // the folder behind the share: what the file server holds
    QString stallState; // "1" while the share is silent, from the moment it is
    Form1 *board = nullptr;
    int heartbeats = 0;
    QTimer heartbeat; // counts while the window's thread runs

    // Silences the share (or lets it answer) and returns once that is in effect; `events`: the
    // window's thread runs meanwhile (not: it is held, as a busy window is).
    void stall(bool on, bool events = true);
    void start();
    QByteArray serverPersons() const { return readBytes(backing + QStringLiteral("/person.dat")); }
    QLabel *name(int i) { return element(board, QStringLiteral("Label1"), i); }
    QLabel *place(int i) { return element(board, QStringLiteral("Label2"), i); }
    // Lets the window's thread run for about n heartbeats of 100 ms: how long the share stays
    // silent, counted by the window's own timer, so it counts only while the window is not frozen.
    void beats(int n);
};

void TestStalledShare::initTestCase()
{
#ifndef Q_OS_LINUX
    QSKIP("stallfs needs FUSE, which only Linux offers here");
#else
    if (QStringLiteral(KAZAMIBAN_STALLFS).isEmpty()) QSKIP("stallfs was not built: libfuse3 (libfuse3-dev) is missing");
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) QSKIP("FUSE is not available: /dev/fuse is missing");
    desk = new Desk;
    QApplication::setQuitOnLastWindowClosed(false);
    backing = desk->local(QStringLiteral("server"));
    QVERIFY(QDir().mkpath(backing));
    stallfs.setProcessChannelMode(QProcess::ForwardedChannels);
    stallState = desk->local(QStringLiteral("stalled"));
    stallfs.start(QStringLiteral(KAZAMIBAN_STALLFS),
                  {backing, desk->shared(QString()), QStringLiteral("--state"), stallState, QStringLiteral("-f")});
    QVERIFY(stallfs.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(mounted(desk->shared(QString())) || stallfs.state() == QProcess::NotRunning, 10000);
    if (!mounted(desk->shared(QString())))
        QSKIP("FUSE is not available: stallfs could not mount the shared folder (no permission to mount?)");
    connect(&heartbeat, &QTimer::timeout, this, [this] { ++heartbeats; });
    heartbeat.start(100);
#endif
}

void TestStalledShare::cleanup()
{
    stall(false);
    QVERIFY(fileWorkDone(30000));
    closeBoard();
    board = nullptr;
}

void TestStalledShare::cleanupTestCase()
{
    if (stallfs.state() != QProcess::NotRunning) {
        stall(false);
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), desk->shared(QString())});
        if (!stallfs.waitForFinished(10000)) stallfs.kill();
    }
    delete desk;
}

void TestStalledShare::stall(bool on, bool events)
{
#ifdef Q_OS_UNIX
    if (stallfs.state() != QProcess::Running) return;
    ::kill(pid_t(stallfs.processId()), on ? SIGUSR1 : SIGUSR2);
    // The signal lands when stallfs next runs: what the test does next must meet the share as
    // asked.
    const QByteArray state(on ? "1" : "0");
    if (events) {
        QTRY_COMPARE_WITH_TIMEOUT(readBytes(stallState), state, 10000);
        return;
    }
    for (int waited = 0; waited < 10000 && readBytes(stallState) != state; waited += 10) QTest::qSleep(10);
    QCOMPARE(readBytes(stallState), state);
#else
    Q_UNUSED(on);
    Q_UNUSED(events);
#endif
}

void TestStalledShare::start()
{
    desk->writeLocalFiles({});
    writeBytes(backing + QStringLiteral("/person.dat"), personDat(kThree));
    board = openBoard();
    QCOMPARE(place(1)->text(), QStringLiteral("会議"));
    // The real refresh timer, quick enough for the test's patience.
    board->findChild<QTimer *>(QStringLiteral("Timer1"))->setInterval(300);
}

void TestStalledShare::beats(int n)
{
    const int until = heartbeats + n;
    QTRY_VERIFY_WITH_TIMEOUT(heartbeats >= until, n * 100 + 10000);
}

void TestStalledShare::typedDuringStallIsStoredInOrderAndRefreshResumes()
{
    start();
    MessageBoxes box;
    stall(true);
    beats(10); // a refresh or two are now waiting on the share
    // Two quick saves of one person and one of another: each shows at once.
    typeDestination(board, 0, QStringLiteral("会議室"));
    QCOMPARE(place(0)->text(), QStringLiteral("会議室"));
    typeDestination(board, 0, QStringLiteral("外出"));
    QCOMPARE(place(0)->text(), QStringLiteral("外出"));
    typeDestination(board, 1, QStringLiteral("研修"));
    QCOMPARE(place(1)->text(), QStringLiteral("研修"));
    QVERIFY(kz::deskQueue().savesPending() >= 1);
    beats(100); // ten seconds of silence; the window goes on and shows what was typed
    QCOMPARE(place(0)->text(), QStringLiteral("外出"));
    QCOMPARE(place(1)->text(), QStringLiteral("研修"));
    QCOMPARE(serverPersons(), personDat(kThree));

    stall(false);
    const QList<Person> stored = {{QStringLiteral("山田"), QStringLiteral("外出")},
                                  {QStringLiteral("佐藤"), QStringLiteral("研修")},
                                  {QStringLiteral("鈴木"), QString()}};
    QTRY_COMPARE_WITH_TIMEOUT(serverPersons(), personDat(stored), 30000);
    QCOMPARE(box.count(), 0);

    // Another desk changes the file on the server: the refresh, which waited on the share, shows it.
    QList<Person> elsewhere = stored;
    elsewhere[2].second = QStringLiteral("帰宅");
    writeBytes(backing + QStringLiteral("/person.dat"), personDat(elsewhere));
    QTRY_COMPARE_WITH_TIMEOUT(place(2)->text(), QStringLiteral("帰宅"), 15000);
    QCOMPARE(place(0)->text(), QStringLiteral("外出"));
}

void TestStalledShare::closingWaitsForASaveUnderWay_data()
{
    QTest::addColumn<bool>("answers"); // the share answers again before the board gives up
    QTest::newRow("share answers while the board waits") << true;
    QTest::newRow("share silent past the wait") << false;
}

void TestStalledShare::closingWaitsForASaveUnderWay()
{
    QFETCH(bool, answers);
    start();
    MessageBoxes box;
    stall(true);
    typeDestination(board, 0, QStringLiteral("外出"));
    QCOMPARE(kz::deskQueue().savesPending(), 1);
    const QList<Person> stored = {{QStringLiteral("山田"), QStringLiteral("外出")},
                                  {QStringLiteral("佐藤"), QStringLiteral("会議")},
                                  {QStringLiteral("鈴木"), QString()}};

    bool waitShown = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&waitShown] { waitShown = waitShown || finishSavesShowing(); });
    watch.start(50);
    if (answers) QTimer::singleShot(3000, this, [this] { stall(false); });
    const int beatsBefore = heartbeats;
    QElapsedTimer took;
    took.start();
    Form1::unload();
    const qint64 ms = took.elapsed();

    QVERIFY(!Form1::loaded());
    QVERIFY(waitShown);
    QVERIFY(!finishSavesShowing());
    // The board waited in its event loop, not frozen.
    QVERIFY2(heartbeats - beatsBefore >= ms / 200,
             qPrintable(QStringLiteral("%1 beats in %2 ms").arg(heartbeats - beatsBefore).arg(ms)));
    if (answers) {
        QCOMPARE(box.count(), 0);
        QCOMPARE(serverPersons(), personDat(stored));
        return;
    }
    QVERIFY(ms >= ui::kFinishSavesMs - 1000); // its timer is a coarse one
    QCOMPARE(box.count(), 1);
    QVERIFY2(box.lastText().contains(QStringLiteral("共有フォルダが応答しない")), qPrintable(box.lastText()));
    QCOMPARE(serverPersons(), personDat(kThree));
    // The program's end, right after, neither waits nor tells a second time.
    waitShown = false;
    QVERIFY(!ui::finishSaves(ui::kFinishSavesMs));
    QVERIFY(!waitShown);
    QCOMPARE(box.count(), 1);
    // While the program lives, the save still lands when the share answers.
    stall(false);
    QTRY_COMPARE_WITH_TIMEOUT(serverPersons(), personDat(stored), 30000);
}

// The board started while the share is silent: its window shows at once, an empty board saying
// "読み込み中…" that takes nothing it could save from an empty record, and no refresh piles up
// behind the read; it fills in when the share answers.
void TestStalledShare::startedWhileSilentShowsAtOnceAndFillsIn()
{
    desk->writeLocalFiles({});
    writeBytes(backing + QStringLiteral("/person.dat"), personDat(kThree));
    MessageBoxes box;
    stall(true);
    ReleaseLater safety(stallfs.processId(), 20000);
    board = Form1::open();
    QVERIFY(QTest::qWaitForWindowExposed(board));
    QVERIFY2(!safety.released, "the board waited for the share before it showed");
    auto *loading = board->findChild<QLabel *>(QStringLiteral("Loading"));
    QVERIFY(loading && loading->isVisible());
    QCOMPARE(loading->text(), QStringLiteral("読み込み中…"));
    QVERIFY(name(0)->isHidden());
    board->findChild<QTimer *>(QStringLiteral("Timer1"))->setInterval(300);
    beats(10); // the window goes on; the refresh timer ticks
    // The start-up read, and at most the file watch's one look at the files: the refreshes the
    // timer asked for wait for the read instead of piling up behind it.
    QVERIFY2(kz::deskQueue().pending() <= 2, qPrintable(QString::number(kz::deskQueue().pending())));
    // What would act on the record does nothing yet: the menu items that edit it, the memo button.
    auto *namesItem = board->menuBar()->findChild<QAction *>(QStringLiteral("m21"));
    QVERIFY(namesItem && !namesItem->isEnabled());
    QTest::keyClick(board, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(!Form3::loaded());
    pressAt(board->findChild<QPushButton *>(QStringLiteral("Command2")));
    QCOMPARE(kz::boardState().memoMode, qint16(0));
    QVERIFY(!safety.released);

    stall(false);
    QTRY_VERIFY_WITH_TIMEOUT(place(1) && place(1)->text() == QStringLiteral("会議"), 15000);
    QVERIFY(loading->isHidden());
    QVERIFY(namesItem->isEnabled());
    QCOMPARE(name(2)->text(), QStringLiteral("鈴木"));
    QVERIFY(fileWorkDone(15000));
    QCOMPARE(box.count(), 0);
    QCOMPARE(serverPersons(), personDat(kThree));
}

// The names editor writes while the share is silent, and the board it restarts reads while the
// share is silent again: the window goes on all along; the restarted board shows the edited list
// meanwhile, takes a destination typed on it, and keeps it when its read lands.
void TestStalledShare::namesWrittenWhileSilentKeepTheBoardGoing()
{
    start();
    MessageBoxes box;
    Form3 *editor = Form3::open();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    click(control<QPushButton>(editor, "Command3"));
    typeText(control<QLineEdit>(editor, "Text2"), QStringLiteral("田中"));
    QTest::keyClick(control<QLineEdit>(editor, "Text2"), Qt::Key_Return);
    stall(true);
    {
        ReleaseLater safety(stallfs.processId(), 20000);
        QTest::mouseClick(control<QPushButton>(editor, "Command5"), Qt::LeftButton);
        beats(10); // a second of silence: the window goes on
        QVERIFY2(!safety.released, "the write held the window until the share answered");
        QVERIFY(kz::deskQueue().savesPending() >= 1);
    }
    // A job after the write holds the queue until the restarted board's read is behind it, so
    // that the share can be silenced again just before that read.
    const auto go = std::make_shared<std::atomic<bool>>(false);
    const auto letGo = qScopeGuard([go] { *go = true; }); // whatever becomes of the test
    kz::deskQueue().run<int>(kz::FileQueue::Kind::Read, this, [go] {
        while (!*go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    }, {});
    Form1 *before = board;
    stall(false);
    QTRY_VERIFY_WITH_TIMEOUT(Form1::loaded() && Form1::loaded() != before, 15000);
    board = Form1::loaded();
    stall(true);
    *go = true;
    ReleaseLater safety(stallfs.processId(), 20000);
    // The restarted board shows the list as the editor wrote it while its read waits on the share.
    QVERIFY(QTest::qWaitForWindowExposed(board));
    QCOMPARE(name(0)->text(), QStringLiteral("田中"));
    QCOMPARE(name(1)->text(), QStringLiteral("山田"));
    typeDestination(board, 2, QStringLiteral("外出"));
    QCOMPARE(place(2)->text(), QStringLiteral("外出"));
    beats(10);
    QVERIFY2(!safety.released, "the restarted board held the window until the share answered");

    stall(false);
    const QList<Person> stored = {{QStringLiteral("田中"), QStringLiteral(" ")},
                                  {QStringLiteral("山田"), QStringLiteral("在席")},
                                  {QStringLiteral("佐藤"), QStringLiteral("外出")},
                                  {QStringLiteral("鈴木"), QString()}};
    QTRY_COMPARE_WITH_TIMEOUT(serverPersons(), personDat(stored), 30000);
    QVERIFY(fileWorkDone(15000));
    QCOMPARE(place(2)->text(), QStringLiteral("外出"));
    QCOMPARE(place(1)->text(), QStringLiteral("在席"));
    QCOMPARE(box.count(), 0);
}

// The memo button pressed with an unread memo while the share is silent: the window goes on, and
// the memo shows when the share answers.
void TestStalledShare::memoReadWhileSilentKeepsTheWindowGoing()
{
    QFile::remove(backing + QStringLiteral("/山田.mem"));
    writeRecords(backing + QStringLiteral("/山田.mem"), {1});
    start();
    QVERIFY(kz::boardState().hasUnread);
    stall(true);
    {
        ReleaseLater safety(stallfs.processId(), 20000);
        pressAt(board->findChild<QPushButton *>(QStringLiteral("Command2")));
        beats(10);
        QVERIFY2(!safety.released, "reading the memo held the window until the share answered");
        QVERIFY(!Form7::loaded());
    }
    stall(false);
    QTRY_VERIFY_WITH_TIMEOUT(Form7::loaded() && Form7::loaded()->isVisible(), 15000);
    QCOMPARE(control<MemoTextBox>(Form7::loaded(), "Text1")->text().trimmed(), QStringLiteral("rec1"));
}

// Another desk replaces person.dat; the file watch's look at it ends just before the share falls
// silent, and lands on a window's thread that was busy meanwhile. The replaced file is given to
// Qt's watcher, which looks the path up: that happens on the file queue's thread right after the
// look, so the window goes on while the share is silent.
void TestStalledShare::watchGivenAReplacedFileAsTheShareFallsSilent()
{
    start();
    QVERIFY(fileWorkDone(15000)); // the watch is set up
    MessageBoxes box;
    kz::setHoldForTesting(QStringLiteral("watch.look"), 500);
    const auto noHold = qScopeGuard([] { kz::setHoldForTesting(QStringLiteral("watch.look"), 0); });
    QList<Person> elsewhere = kThree;
    elsewhere[2].second = QStringLiteral("帰宅");
    const QString next = desk->shared(QStringLiteral("person.new"));
    writeBytes(next, personDat(elsewhere));
    QVERIFY(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(desk->shared(QStringLiteral("person.dat"))).constData()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(kz::holdsUnderWayForTesting(QStringLiteral("watch.look")), 1, 10000);
    // The window's thread is busy while the look ends (the hold, then the look itself), and the
    // share falls silent before it runs again.
    QTest::qSleep(1500);
    stall(true, false);
    ReleaseLater safety(stallfs.processId(), 20000);
    beats(10);
    QVERIFY2(!safety.released, "the file watch held the window until the share answered");

    stall(false);
    QTRY_COMPARE_WITH_TIMEOUT(place(2)->text(), QStringLiteral("帰宅"), 15000);
    QCOMPARE(box.count(), 0);
}

KZTEST_MAIN(TestStalledShare)
#include "tst_stalled_share.moc"
