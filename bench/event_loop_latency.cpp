// How long the board window's thread goes without handling an event while the shared folder is
// slow. The real board window (Form1) runs in this process on a desk of 101 persons, with a
// heartbeat timer every 10 ms beside it; the figure is the longest gap between two beats while
//   - another desk holds person.dat's lock for 5 s and the user stores a destination (Enter),
//   - person.dat stays shorter than its count for 1 s (another desk writing it in place) while
//     the board refreshes,
//   - the share stops answering for 10 s (stallfs between the board and the folder) while the
//     board refreshes and the user stores a destination,
//   - the share stops answering for 5 s while the board starts, while the names editor writes
//     (and again as the board starts anew after the write), and while the user opens a memo.
// A beat is 10 ms apart when nothing holds the thread, so 10 ms is the floor of every figure.
// Message boxes the board shows meanwhile are answered at once and counted.
//
//   event_loop_latency [--stallfs PATH-TO-STALLFS] [--rounds N]
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. The source uses nothing
// but the board's window and its files, so it builds unchanged against an older board to give the
// figures of before.
#include "BenchDesk.h"

#include "board/Cp932.h"
#include "board/DataFiles.h"
#include "board/SharedLock.h"
#include "mainwindow/Form1.h"
#include "settings/Form3.h"
#include "ui/Events.h"
#include "ui/Fonts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// The longest gap between two beats of a 10 ms timer on the window's thread since reset().
class Heartbeat {
public:
    Heartbeat()
    {
        m_clock.start();
        m_beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
        m_beat.start(10);
    }
    void reset()
    {
        m_last = m_clock.nsecsElapsed();
        m_worst = 0;
    }
    double worstMs() const { return double(m_worst) / 1e6; }

private:
    QElapsedTimer m_clock;
    QTimer m_beat;
    qint64 m_last = 0, m_worst = 0;
};

// Answers every message box the board shows, as a user at the desk would, and counts them.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->buttons().isEmpty()) return;
            ++seen;
            box->accept();
        });
        m_timer.start(20);
    }
    int seen = 0;

private:
    QTimer m_timer;
};

// Runs the event loop (the beats go on) until `ended` or `ms` passed; true when it ended.
bool runUntil(const std::function<bool()> &ended, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (ended() || clock.elapsed() > ms) loop.quit();
    });
    check.start(5);
    if (!ended()) loop.exec();
    return ended();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QLabel *element(const QString &name, int index)
{
    for (QLabel *label : Form1::loaded()->findChildren<QLabel *>(name))
        if (label->property("index").toInt() == index) return label;
    return nullptr;
}

// The user clicks person i's name, types a destination and presses Enter, as at the desk.
void typeDestination(int i, const QString &text)
{
    QLabel *name = element(QStringLiteral("Label1"), i);
    if (!name) throw std::runtime_error("no Label1 element");
    QCursor::setPos(name->mapToGlobal(name->rect().center()));
    QTest::mousePress(name, Qt::LeftButton, {}, name->rect().center());
    QTest::mouseRelease(name, Qt::LeftButton, {}, name->rect().center());
    auto *edit = Form1::loaded()->findChild<QLineEdit *>(QStringLiteral("Text1"));
    if (!edit || !edit->isVisible()) throw std::runtime_error("the destination box did not open");
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The board as a desk has it: 101 persons, ten to a row, on this desk's shared folder.
void writeSettings(bench::Desk &desk, const QString &dataFolder)
{
    desk.state.dataFolder = dataFolder;
    desk.state.boardColumns = 10;
    desk.state.paletteRows = 5;
    desk.state.cellWidth = 1200;
    desk.state.cellHeight = 300;
    desk.state.labelFontSize = 10;
    if (!kz::saveSettings(desk.state, desk.paths) || !kz::saveDataFolder(desk.state, desk.paths))
        throw std::runtime_error("cannot write the desk's settings");
}

// Loads the board window: open() here, show() in the board before its file work left the
// window's thread.
template <class Board>
void loadBoard()
{
    if constexpr (requires { Board::open(); })
        Board::open();
    else
        Board::show();
}

// Loads the board anew (it reads its settings and the shared folder) and lets it settle.
void startBoard()
{
    Form1::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    loadBoard<Form1>();
    runFor(1500);
}

struct Row {
    const char *name;
    std::vector<double> gaps;
    int boxes = 0;
    bool stored = true;
};

void print(const Row &row)
{
    std::vector<double> g = row.gaps;
    std::sort(g.begin(), g.end());
    std::printf("%-48s %9.1f ms %9.1f ms %6d %s\n", row.name, g[g.size() / 2], g.back(), row.boxes,
                row.stored ? "yes" : "NO");
    std::fflush(stdout);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QString stallfs;
#ifdef KAZAMIBAN_STALLFS
    stallfs = QStringLiteral(KAZAMIBAN_STALLFS);
#endif
    int rounds = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--stallfs") stallfs = QString::fromLocal8Bit(argv[i + 1]);
        if (QByteArray(argv[i]) == "--rounds") rounds = std::max(1, QByteArray(argv[i + 1]).toInt());
    }

    QApplication app(argc, argv);
    bench::Desk desk(101, 10);
    const QString local = desk.shared;
    writeSettings(desk, local);
    desk.age();
    QDir::setCurrent(desk.paths.workDir); // the board's working directory, taken once
    QApplication::setQuitOnLastWindowClosed(false);
    ui::installFontSubstitutes();
    Heartbeat heartbeat;
    BoxAnswerer boxes;
    startBoard();

    std::printf("%-48s %12s %12s %6s %s\n", "longest wait of the window's thread", "median", "worst",
                "boxes", "stored");
    const QString persons = local + QStringLiteral("person.dat");

    Row idle{"nothing slow (3 s, one refresh)", {}};
    for (int r = 0; r < rounds; ++r) {
        heartbeat.reset();
        runFor(3000);
        idle.gaps.push_back(heartbeat.worstMs());
    }
    print(idle);

    // Another desk holds person.dat's lock for 5 s; the user stores a destination 100 ms into it.
    Row lock{"save, another desk holding the lock 5 s", {}};
    auto stores = [&persons](const QString &place) {
        return readAll(persons).contains(kz::cp932::encode(place).bytes);
    };
    for (int r = 0; r < rounds; ++r) {
        const QString place = QStringLiteral("会議室%1").arg(r);
        std::atomic<bool> over{false};
        std::thread other([&] {
            {
                kz::SharedFileLock held(persons);
                sleepMs(5000);
            }
            over = true;
        });
        runUntil([&] { return QFile::exists(persons + QStringLiteral(".lock")); }, 5000);
        const int boxesBefore = boxes.seen;
        heartbeat.reset();
        runFor(100);
        typeDestination(3, place);
        const bool stored = runUntil([&] { return over && stores(place); }, 30000);
        runFor(300);
        lock.gaps.push_back(heartbeat.worstMs());
        lock.boxes += boxes.seen - boxesBefore;
        lock.stored = lock.stored && stored;
        other.join();
    }
    print(lock);

    // Another desk writes person.dat in place and stops half-way for 1 s, then writes it whole
    // with one destination changed; the file watch and the refresh timer make the board read it
    // meanwhile.
    Row shortFile{"refresh, person.dat short for 1 s", {}};
    for (int r = 0; r < rounds; ++r) {
        // The file as the other desk will have written it: person 7's destination changed.
        kz::BoardState changed = desk.state;
        if (!kz::loadPersons(changed, desk.paths)) throw std::runtime_error("person.dat");
        const QString place = QStringLiteral("帰社%1").arg(r);
        changed.personPlaces[7] = place;
        QTemporaryDir scratch;
        changed.dataFolder = scratch.path() + QLatin1Char('/');
        if (!kz::savePersons(changed, desk.paths, kz::PersonsChange::whole())) throw std::runtime_error("person.dat");
        const QByteArray whole = readAll(scratch.filePath(QStringLiteral("person.dat")));
        const int boxesBefore = boxes.seen;
        heartbeat.reset();
        runFor(100);
        std::atomic<bool> over{false};
        std::thread other([&] {
            writeAll(persons, whole.left(whole.size() / 2));
            sleepMs(1000);
            writeAll(persons, whole);
            over = true;
        });
        const bool shown = runUntil(
            [&] { return over && element(QStringLiteral("Label2"), 7)->text() == place; }, 15000);
        runFor(300);
        other.join();
        shortFile.gaps.push_back(heartbeat.worstMs());
        shortFile.boxes += boxes.seen - boxesBefore;
        shortFile.stored = shortFile.stored && shown;
    }
    print(shortFile);

    // The share stops answering for 10 s: the board's shared folder is a stallfs mount of the
    // local one.
    const char *stallRow = "save and refresh, share silent 10 s";
    QString why;
#ifndef Q_OS_LINUX
    why = QStringLiteral("stallfs needs FUSE, which only Linux offers");
#else
    if (stallfs.isEmpty() || !QFile::exists(stallfs)) why = QStringLiteral("no stallfs (libfuse3-dev missing?)");
    else if (!QFile::exists(QStringLiteral("/dev/fuse"))) why = QStringLiteral("no /dev/fuse");
#endif
    if (!why.isEmpty()) {
        std::printf("%-48s skipped: %s\n", stallRow, qPrintable(why));
        Form1::unload();
        return 0;
    }
#ifdef Q_OS_UNIX
    const QString mount = desk.root.filePath(QStringLiteral("mount"));
    QDir().mkpath(mount);
    QProcess fs;
    fs.setProcessChannelMode(QProcess::ForwardedChannels);
    fs.start(stallfs, {local, mount, QStringLiteral("-f")});
    auto mounted = [&mount] {
        return readAll(QStringLiteral("/proc/self/mounts")).contains(" " + mount.toUtf8() + " fuse");
    };
    if (!fs.waitForStarted() || !runUntil(mounted, 10000)) {
        std::printf("%-48s skipped: stallfs could not mount (no permission to mount?)\n", stallRow);
        Form1::unload();
        return 0;
    }
    writeSettings(desk, mount + QLatin1Char('/'));
    startBoard();
    Row stall{stallRow, {}};
    for (int r = 0; r < rounds; ++r) {
        const QString place = QStringLiteral("外出%1").arg(r);
        const int boxesBefore = boxes.seen;
        heartbeat.reset();
        runFor(100);
        // The share answers again after 10 s, whatever the window's thread is doing.
        const pid_t server = pid_t(fs.processId());
        ::kill(server, SIGUSR1);
        std::atomic<bool> answering{false};
        std::thread resume([server, &answering] {
            sleepMs(10000);
            ::kill(server, SIGUSR2);
            answering = true;
        });
        runFor(500);
        typeDestination(5, place);
        runUntil([&] { return bool(answering); }, 30000); // the user waits; the refresh timer ticks
        resume.join();
        const bool stored = runUntil([&] { return stores(place); }, 60000);
        runFor(500);
        stall.gaps.push_back(heartbeat.worstMs());
        stall.boxes += boxes.seen - boxesBefore;
        stall.stored = stall.stored && stored;
    }
    print(stall);

    // The share stops answering for 5 s at a time while the board does what reads the share
    // outright: starts, starts again after the names editor's write, shows a memo.
    std::vector<std::thread> resumes;
    std::atomic<int> silences{0}; // the silences begun and not yet ended
    const pid_t server = pid_t(fs.processId());
    auto silence = [&](int ms) {
        ++silences;
        ::kill(server, SIGUSR1);
        resumes.emplace_back([server, ms, &silences] {
            sleepMs(ms);
            if (--silences == 0) ::kill(server, SIGUSR2);
        });
    };
    // A round: the beats from a tenth of a second before the user acts until 300 ms after what
    // was asked for shows (ok) and the share answers again.
    auto begin = [&] {
        const int boxesBefore = boxes.seen;
        heartbeat.reset();
        runFor(100);
        return boxesBefore;
    };
    auto end = [&](Row &row, int boxesBefore, bool ok) {
        runFor(300);
        for (std::thread &t : resumes) t.join();
        resumes.clear();
        row.gaps.push_back(heartbeat.worstMs());
        row.boxes += boxes.seen - boxesBefore;
        row.stored = row.stored && ok;
    };

    // The board starts while the share is silent; the figure ends once it shows the persons.
    Row silentStart{"start-up, share silent 5 s", {}};
    for (int r = 0; r < rounds; ++r) {
        Form1::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int boxesBefore = begin();
        silence(5000);
        loadBoard<Form1>();
        const bool shown = runUntil([&] {
            QLabel *last = element(QStringLiteral("Label2"), 100);
            return silences == 0 && last && last->isVisible();
        }, 30000);
        end(silentStart, boxesBefore, shown);
    }
    print(silentStart);

    // The user renames a person in the names editor and writes; the share is silent for 5 s from
    // the press of the write button, and again for 5 s from the moment the board starts again
    // (after the write) to read the list. The figure ends once the restarted board shows the name.
    Row namesWrite{"names editor's write and restart, share silent", {}};
    for (int r = 0; r < rounds; ++r) {
        Form1 *board = Form1::loaded();
        QAction *namesItem = board->findChild<QAction *>(QStringLiteral("m21"));
        runUntil([&] { return namesItem->isEnabled(); }, 30000);
        namesItem->trigger();
        QWidget *editor = Form3::loaded();
        if (!editor) throw std::runtime_error("the names editor did not open");
        auto *list = editor->findChild<QListWidget *>(QStringLiteral("List1"));
        auto *change = editor->findChild<QPushButton *>(QStringLiteral("Command2"));
        auto *box = editor->findChild<QLineEdit *>(QStringLiteral("Text1"));
        auto *write = editor->findChild<QPushButton *>(QStringLiteral("Command5"));
        const QString renamed = QStringLiteral("社員７改%1").arg(r);
        list->setCurrentRow(7, QItemSelectionModel::ClearAndSelect);
        QTest::mouseClick(change, Qt::LeftButton);
        box->clear();
        QInputMethodEvent commit;
        commit.setCommitString(renamed);
        QApplication::sendEvent(box, &commit);
        QTest::keyClick(box, Qt::Key_Return);
        // The board closes as it starts again: the share goes silent right then.
        ui::onEvent(board, [&](QObject *, QEvent *e) {
            if (e->type() == QEvent::Close) silence(5000);
            return false;
        });
        const int boxesBefore = begin();
        silence(5000);
        QTest::mouseClick(write, Qt::LeftButton);
        const bool shown = runUntil([&] {
            QLabel *name = Form1::loaded() != board ? element(QStringLiteral("Label1"), 7) : nullptr;
            return silences == 0 && name && name->text() == renamed;
        }, 60000);
        end(namesWrite, boxesBefore, shown);
    }
    print(namesWrite);

    // A memo arrives for the user; with the share silent for 5 s the user presses the memo button
    // (it reads "伝言"). The figure ends once the memo window shows the memo.
    Row memoRead{"reading a memo, share silent 5 s", {}};
    for (int r = 0; r < rounds; ++r) {
        auto *memoButton = Form1::loaded()->findChild<QPushButton *>(QStringLiteral("Command2"));
        kz::MemoRecord memo;
        memo.recipient = desk.state.userName;
        memo.dateText = QStringLiteral("2026/12/13");
        memo.timeText = QStringLiteral("10:00:00");
        memo.taker = QStringLiteral("社員001");
        memo.caller = QStringLiteral("山川商会%1").arg(r);
        memo.message = QStringLiteral("折り返しお願いします。");
        memo.status = 1;
        if (!kz::appendMemo(desk.state, desk.paths, desk.state.userName, memo)) throw std::runtime_error("memo file");
        if (!runUntil([&] { return memoButton->text() == QStringLiteral("伝言"); }, 30000))
            throw std::runtime_error("the board did not see the memo");
        const int boxesBefore = begin();
        silence(5000);
        QTest::mouseClick(memoButton, Qt::LeftButton);
        QWidget *memoWindow = nullptr;
        const bool shown = runUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QStringLiteral("Form7")) memoWindow = w;
            return silences == 0 && memoWindow;
        }, 30000);
        end(memoRead, boxesBefore, shown);
        if (memoWindow) memoWindow->close();
        runFor(500);
    }
    print(memoRead);
    Form1::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), mount});
    if (!fs.waitForFinished(10000)) fs.kill();
#endif
    return 0;
}
