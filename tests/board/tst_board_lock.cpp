// The lock next to a shared file: ownership proven by the token read back, staleness judged on
// this desk's own clock whatever date the lock file carries, a gone process of this computer
// taken over at once, a folder in the lock's place reported as such, and nothing left behind.
#include "board/DataFiles.h"
#include "board/SharedFile.h"

#include "support/Files.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace kz;
using namespace kztest;

namespace {

// A lock file as a desk on another computer leaves it: its record, dated as given.
void writeForeignLock(const QString &lockPath, const QDateTime &dated)
{
    writeBytes(lockPath, "4242\nkazamiban\nanother-desk\n\n\n0123456789abcdef0123456789abcdef\n");
    QFile f(lockPath);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(dated, QFileDevice::FileModificationTime));
}

} // namespace

class TestBoardLock : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_file = m_dir->filePath(QStringLiteral("person.dat"));
        m_lock = m_file + QStringLiteral(".lock");
    }
    void cleanup() { setLockTimesForTesting(-1, -1); }

    void foreignLockIsTrustedForTheStalePeriodWhateverItsDate_data();
    void foreignLockIsTrustedForTheStalePeriodWhateverItsDate();
    void lockOfAGoneProcessHereIsTakenAtOnce();
    void changingLockIsNeverStale();
    void tokenOfAnotherDeskIsNeitherTrustedNorDeleted();
    void folderInTheLocksPlaceIsReportedAsSuch();

private:
    QStringList filesLeft() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file, m_lock;
};

void TestBoardLock::foreignLockIsTrustedForTheStalePeriodWhateverItsDate_data()
{
    QTest::addColumn<qint64>("ageSeconds");
    QTest::newRow("dated an hour ahead") << qint64(-3600);
    QTest::newRow("dated a day ago") << qint64(86400);
    QTest::newRow("dated ten seconds ago") << qint64(10);
    QTest::newRow("dated now") << qint64(0);
}

// A lock's date comes from the server's clock or another desk's, which may be off by any amount:
// whatever it says, a foreign lock is waited on for the stale period as this desk counts it, and
// then taken over; on release it is gone.
void TestBoardLock::foreignLockIsTrustedForTheStalePeriodWhateverItsDate()
{
    QFETCH(qint64, ageSeconds);
    constexpr int kStaleMs = 600;
    setLockTimesForTesting(kStaleMs, 5000);
    writeForeignLock(m_lock, QDateTime::currentDateTimeUtc().addSecs(-ageSeconds));
    QElapsedTimer clock;
    clock.start();
    {
        SharedFileLock lock(m_file);
        QVERIFY2(lock.locked(), qPrintable(lock.result().message()));
        QVERIFY2(clock.elapsed() >= kStaleMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(lock.stillHeld());
    }
    QCOMPARE(filesLeft(), QStringList());
}

// A lock that names a process of this computer, since this start, that has ended is taken at
// once, even with a long stale period.
void TestBoardLock::lockOfAGoneProcessHereIsTakenAtOnce()
{
    setLockTimesForTesting(60000, 2000);
    QProcess gone;
    gone.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")}); // ends at once
    QVERIFY(gone.waitForStarted());
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());
    writeBytes(m_lock, SharedFileLock::ownerRecord(pid, QStringLiteral("kazamiban-ctl"), "feedfacefeedfacefeedfacefeedface"));
    QElapsedTimer clock;
    clock.start();
    {
        SharedFileLock lock(m_file);
        QVERIFY(lock.locked());
        QVERIFY(clock.elapsed() < 1000);
    }
    QCOMPARE(filesLeft(), QStringList());
}

// A desk at work rewrites the lock with each save: a lock that keeps changing is never stale, and
// the wait ends in a failure that names the lock file; the other desk's lock stays.
void TestBoardLock::changingLockIsNeverStale()
{
    setLockTimesForTesting(300, 1500);
    QTimer rewriter;
    int n = 0;
    const auto rewrite = [&] { writeBytes(m_lock, "4242\nkazamiban\nanother-desk\n\n\n" + QByteArray::number(++n) + "\n"); };
    rewrite();
    connect(&rewriter, &QTimer::timeout, rewrite);
    rewriter.start(100);
    FileResult r;
    QElapsedTimer clock;
    clock.start();
    {
        // The lock is tried from another thread's view: this thread keeps the rewriter running.
        std::unique_ptr<SharedFileLock> lock;
        QThread *t = QThread::create([&] { lock = std::make_unique<SharedFileLock>(m_file); });
        t->start();
        QTRY_VERIFY_WITH_TIMEOUT(t->isFinished(), 10000);
        delete t;
        QVERIFY(!lock->locked());
        r = lock->result();
    }
    rewriter.stop();
    QVERIFY(clock.elapsed() >= 1500);
    QCOMPARE(r.fault, FileFault::Busy);
    QVERIFY2(r.reason.contains(m_lock), qPrintable(r.reason));
    QVERIFY(QFile::exists(m_lock));
}

// A share that does not honour exclusive creation lets two desks write their tokens into one lock
// file: the desk whose token is not the one read back does not own the lock, and a desk whose
// token was replaced does not delete the other desk's lock when it lets go.
void TestBoardLock::tokenOfAnotherDeskIsNeitherTrustedNorDeleted()
{
    const QByteArray other("4242\nkazamiban\nanother-desk\n\n\n0123456789abcdef0123456789abcdef\n");
    {
        SharedFileLock lock(m_file);
        QVERIFY(lock.locked());
        QVERIFY(lock.stillHeld());
        writeBytes(m_lock, other);
        QVERIFY(!lock.stillHeld());
    }
    QCOMPARE(readBytes(m_lock), other);

    // That lock is the other desk's now: a save waits for it and writes nothing.
    setLockTimesForTesting(60000, 300);
    BoardState s;
    s.dataFolder = m_dir->path() + QLatin1Char('/');
    s.personCount = 1;
    s.personNames[0] = QStringLiteral("A");
    s.personPlaces[0] = QStringLiteral("x");
    writeBytes(m_file, " 1 \r\nA\r\na\r\n");
    const FileResult r = savePersons(s, DeskPaths{m_dir->path()}, PersonsChange::place(0));
    QVERIFY(!r);
    QCOMPARE(r.fault, FileFault::Busy);
    QCOMPARE(readBytes(m_file), QByteArray(" 1 \r\nA\r\na\r\n"));
}

// A folder where the lock file should be is not another desk writing: the save fails at once and
// says what is in the way.
void TestBoardLock::folderInTheLocksPlaceIsReportedAsSuch()
{
    QVERIFY(QDir().mkdir(m_lock));
    QElapsedTimer clock;
    clock.start();
    SharedFileLock lock(m_file);
    QVERIFY(!lock.locked());
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(lock.result().fault, FileFault::IsAFolder);
    QVERIFY2(lock.result().reason.contains(QStringLiteral("フォルダ")) && !lock.result().reason.contains(QStringLiteral("ほかの席")),
             qPrintable(lock.result().reason));
}

QTEST_GUILESS_MAIN(TestBoardLock)
#include "tst_board_lock.moc"
