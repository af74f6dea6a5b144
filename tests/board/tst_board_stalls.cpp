// A desk that stalls while it holds a shared file's lock never undoes another desk's saved change:
// its file calls are held at chosen points (the points of board/HoldPoints.h) while another desk
// saves, two desks take over one stale lock at once, and a release meets a take-over.
#include "board/DataFiles.h"
#include "board/HoldPoints.h"
#include "board/MemoFile.h"
#include "board/SharedFile.h"
#include "board/SharedLock.h"

#include "support/Files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace kz;
using namespace kztest;

namespace {

struct Desk {
    BoardState state;
    DeskPaths paths;
    Desk(const QString &workDir, const QString &shared)
    {
        QDir().mkpath(workDir);
        paths.workDir = workDir;
        state.dataFolder = shared + QLatin1Char('/');
    }
};

// Runs the work on a thread of its own; wait() joins it.
class Background {
public:
    explicit Background(std::function<void()> work) : m_thread(QThread::create(std::move(work))) { m_thread->start(); }
    ~Background() { wait(); }
    bool wait(int ms = 60000) { return m_thread->wait(QDeadlineTimer(ms)); }

private:
    std::unique_ptr<QThread> m_thread;
};

MemoRecord memoFrom(const QString &caller)
{
    MemoRecord r;
    r.recipient = QStringLiteral("山田");
    r.caller = caller;
    r.message = QStringLiteral("折り返し");
    return r;
}

QStringList callersIn(const QString &memoFile)
{
    QStringList out;
    const QByteArray bytes = readBytes(memoFile);
    for (qsizetype at = 0; at + MemoRecord::kSize <= bytes.size(); at += MemoRecord::kSize)
        out << MemoRecord::fromBytes(bytes.constData() + at).caller.trimmed();
    return out;
}

} // namespace

class TestBoardStalls : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ownerHeldAfterItsLastCheckKeepsItsLock_data();
    void ownerHeldAfterItsLastCheckKeepsItsLock();
    void onlyOneOfTwoTakersOfAStaleLockWins();
    void releaseNeverDeletesALockTakenOver();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_shared;
};

void TestBoardStalls::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_shared = m_dir->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(m_shared));
}

void TestBoardStalls::cleanup()
{
    for (const char *point : {"lock.takeover", "lock.release", "lock.renew", "replace.rename", "replace.inplace", "memo.write"})
        setHoldForTesting(QString::fromLatin1(point), 0);
    setLockTimesForTesting(-1, -1);
    setAtomicReplaceRefusedForTesting(false);
}

// Desk A is held 8 s right after its last check before a write that commits (with its renewals
// held as well where the whole desk stalls, as a frozen share client or a sleeping laptop holds
// it); desk B saves meanwhile. Both changes stay: B waits for A's lock, which a stall of 8 s does
// not make stale, rather than taking it over and being written over when A's write lands.
void TestBoardStalls::ownerHeldAfterItsLastCheckKeepsItsLock_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("wholeDesk");
    QTest::newRow("replace of person.dat") << "replace.rename" << false;
    QTest::newRow("replace of person.dat, whole desk") << "replace.rename" << true;
    QTest::newRow("person.dat written in place") << "replace.inplace" << false;
    QTest::newRow("memo record") << "memo.write" << false;
    QTest::newRow("memo record, whole desk") << "memo.write" << true;
}

void TestBoardStalls::ownerHeldAfterItsLastCheckKeepsItsLock()
{
    QFETCH(QString, point);
    QFETCH(bool, wholeDesk);
    const bool memo = point.startsWith(QLatin1String("memo"));
    setAtomicReplaceRefusedForTesting(point == QLatin1String("replace.inplace"));
    Desk a(m_dir->filePath("a"), m_shared), b(m_dir->filePath("b"), m_shared);
    const QString personFile = m_shared + QStringLiteral("/person.dat");
    writeBytes(personFile, personDat({{"A", "in"}, {"B", "in"}}));
    QVERIFY(loadPersons(a.state, a.paths));
    QVERIFY(loadPersons(b.state, b.paths));

    setHoldForTesting(point, 8000);
    if (wholeDesk) setHoldForTesting(QStringLiteral("lock.renew"), 8000, 0);
    FileResult first;
    Background deskA([&] {
        if (memo) {
            first = appendMemo(a.state, a.paths, QStringLiteral("山田"), memoFrom(QStringLiteral("a")));
        } else {
            a.state.personPlaces[0] = QStringLiteral("会議");
            first = savePersons(a.state, a.paths, PersonsChange::place(0));
        }
    });
    QTRY_COMPARE_WITH_TIMEOUT(holdsUnderWayForTesting(point), 1, 10000);
    if (wholeDesk) QTRY_COMPARE_WITH_TIMEOUT(holdsUnderWayForTesting(QStringLiteral("lock.renew")), 1, 3000);

    FileResult second;
    if (memo) {
        second = appendMemo(b.state, b.paths, QStringLiteral("山田"), memoFrom(QStringLiteral("b")));
    } else {
        b.state.personPlaces[1] = QStringLiteral("外出");
        second = savePersons(b.state, b.paths, PersonsChange::place(1));
    }
    setHoldForTesting(QStringLiteral("lock.renew"), 0);
    QVERIFY(deskA.wait());
    QVERIFY2(first, qPrintable(first.reason));
    QVERIFY2(second, qPrintable(second.reason));
    if (memo)
        QCOMPARE(callersIn(m_shared + QStringLiteral("/山田.mem")), QStringList({"a", "b"}));
    else
        QCOMPARE(readBytes(personFile), personDat({{"A", QStringLiteral("会議")}, {"B", QStringLiteral("外出")}}));
}

// Two desks find one lock stale at once; one of them is held between its judgement and its
// take-over while the other takes the lock over and saves (held a while before its replace).
// Only one can own the lock at a time: both changes stay.
void TestBoardStalls::onlyOneOfTwoTakersOfAStaleLockWins()
{
    setLockTimesForTesting(300, 20000);
    Desk a(m_dir->filePath("a"), m_shared), b(m_dir->filePath("b"), m_shared);
    const QString personFile = m_shared + QStringLiteral("/person.dat");
    writeBytes(personFile, personDat({{"A", "in"}, {"B", "in"}}));
    QVERIFY(loadPersons(a.state, a.paths));
    QVERIFY(loadPersons(b.state, b.paths));
    writeBytes(personFile + QStringLiteral(".lock"), "4242\nkazamiban\nanother-desk\n\n\n0123456789abcdef0123456789abcdef\n");

    setHoldForTesting(QStringLiteral("lock.takeover"), 1000);
    setHoldForTesting(QStringLiteral("replace.rename"), 2000);
    a.state.personPlaces[0] = QStringLiteral("会議");
    b.state.personPlaces[1] = QStringLiteral("外出");
    FileResult savedA, savedB;
    {
        Background deskA([&] { savedA = savePersons(a.state, a.paths, PersonsChange::place(0)); });
        Background deskB([&] { savedB = savePersons(b.state, b.paths, PersonsChange::place(1)); });
    }
    QVERIFY2(savedA, qPrintable(savedA.reason));
    QVERIFY2(savedB, qPrintable(savedB.reason));
    QCOMPARE(readBytes(personFile), personDat({{"A", QStringLiteral("会議")}, {"B", QStringLiteral("外出")}}));
    QCOMPARE(QDir(m_shared).entryList(QDir::Files), QStringList({"person.dat"}));
}

// A desk lets go of its lock and stalls between looking at it and deleting it, long enough for
// another desk to take the lock over: the other desk's lock stays where it is.
void TestBoardStalls::releaseNeverDeletesALockTakenOver()
{
    setLockTimesForTesting(300, 20000);
    const QString file = m_shared + QStringLiteral("/person.dat");
    auto owner = std::make_unique<SharedFileLock>(file);
    QVERIFY(owner->locked());
    setHoldForTesting(QStringLiteral("lock.release"), 1500);
    Background releasing([&] { owner.reset(); });
    QTRY_COMPARE(holdsUnderWayForTesting(QStringLiteral("lock.release")), 1);

    SharedFileLock taker(file);
    QVERIFY(taker.locked());
    QVERIFY(releasing.wait());
    QVERIFY(taker.stillHeld());
}

QTEST_GUILESS_MAIN(TestBoardStalls)
#include "tst_board_stalls.moc"
