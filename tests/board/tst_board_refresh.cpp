// The refresh that skips unchanged files: after any sequence of changes by this desk and by
// others it leaves the record exactly as a full re-read would; it reads only what changed; and
// the file watch reports a change another desk saves at once.
#include "board/DataFiles.h"
#include "board/FileQueue.h"
#include "board/FileStamp.h"
#include "board/FileWatch.h"
#include "board/HoldPoints.h"
#include "board/MemoFile.h"
#include "board/RefreshCache.h"
#include "board/SharedFile.h"
#include "board/SharedLock.h"

#include "support/Files.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kz;
using namespace kztest;

namespace {

// An hour ago, on a whole second: the modification time of files written long before.
const qint64 kLongAgoNs = (nowNs() / 1'000'000'000 - 3600) * 1'000'000'000;

// Sets the modification time, to the millisecond (what every host's file API can set).
void setModified(const QString &path, qint64 ns)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::fromMSecsSinceEpoch(ns / 1'000'000, Qt::UTC),
                          QFileDevice::FileModificationTime));
}

MemoRecord unreadMemo(const QString &to)
{
    MemoRecord r;
    r.status = 1;
    r.recipient = to;
    r.taker = QStringLiteral("鈴木");
    r.message = QStringLiteral("折り返しお電話ください。");
    return r;
}

// Another desk's append, by another process: the record at the first partial or missing record.
void appendAsOtherDesk(const QString &memoPath)
{
    QFile f(memoPath);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(f.size() / MemoRecord::kSize * MemoRecord::kSize));
    const QByteArray bytes = unreadMemo(QStringLiteral("山田")).toBytes().bytes;
    QCOMPARE(f.write(bytes), bytes.size());
}

// Another desk's save of person.dat, by another process: the file replaced by a rename.
void replaceAsOtherDesk(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    QVERIFY(f.commit());
}

// What a refresh leaves in the record, side by side.
void compareShown(const BoardState &cached, const BoardState &full, const char *step)
{
    const QByteArray where = QByteArray("after ") + step;
    QVERIFY2(cached.dataFolder == full.dataFolder, where);
    QVERIFY2(cached.hasUnread == full.hasUnread, where);
    QVERIFY2(cached.personFileMissing == full.personFileMissing, where);
    QVERIFY2(cached.personCount == full.personCount, where);
    QVERIFY2(cached.personNames == full.personNames, where);
    QVERIFY2(cached.personPlaces == full.personPlaces, where);
}

} // namespace

class TestBoardRefresh : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sameAsFullReadAfterRandomChanges_data();
    void sameAsFullReadAfterRandomChanges();
    void readsOnlyWhatChanged();
    void rereadsWhatWasWrittenWithinOneClockStep_data();
    void rereadsWhatWasWrittenWithinOneClockStep();
    void watchReportsSavesOfOtherDesks();
    void watchGoesOnWhileItsLookWaits();

private:
    QString folder(int i) const { return m_dir->filePath(i == 0 ? QStringLiteral("shareA") : QStringLiteral("shareB")) + '/'; }
    QString personsIn(int i) const { return folder(i) + QStringLiteral("person.dat"); }
    QString memoIn(int i) const { return folder(i) + QStringLiteral("山田.mem"); }
    QString pathFile() const { return m_desk.localFile(QStringLiteral("pathfile.dat")); }
    void tick(RefreshCache &cache, BoardState &s) const
    {
        cache.timerTick();
        cache.loadDataFolder(s, m_desk);
        cache.countUnread(s, m_desk);
        if (!s.personFileMissing) cache.loadPersons(s, m_desk);
    }
    void fullTick(BoardState &s) const
    {
        loadDataFolder(s, m_desk);
        countUnread(s, m_desk);
        if (!s.personFileMissing) loadPersons(s, m_desk);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    DeskPaths m_desk;  // this desk
    DeskPaths m_other; // another desk on the same folders
    BoardState m_state;
};

void TestBoardRefresh::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    for (const char *d : {"desk", "other", "shareA", "shareB"}) QDir(m_dir->path()).mkpath(QLatin1String(d));
    m_desk.workDir = m_dir->filePath(QStringLiteral("desk"));
    m_other.workDir = m_dir->filePath(QStringLiteral("other"));
    m_state = BoardState();
    m_state.userName = QStringLiteral("山田");
    for (int f = 0; f < 2; ++f) {
        BoardState s;
        s.dataFolder = folder(f);
        s.personCount = 6;
        const QStringList names = {"山田", "鈴木", "佐藤", "高橋", "田中", "伊藤"};
        for (int i = 0; i < 6; ++i) {
            s.personNames[i] = names[i];
            s.personPlaces[i] = f == 0 ? QStringLiteral("在席") : QStringLiteral("本社");
        }
        QVERIFY(savePersons(s, m_other, PersonsChange::whole()));
        setModified(personsIn(f), kLongAgoNs);
    }
    m_state.dataFolder = folder(0);
    QVERIFY(saveDataFolder(m_state, m_desk));
    setModified(pathFile(), kLongAgoNs);
}

void TestBoardRefresh::sameAsFullReadAfterRandomChanges_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) QTest::addRow("seed %u", seed) << seed;
}

// Every file this desk writes keeps its old modification time, as when a clock step hides the
// write: only the note of its own write can tell the refresh. Another desk's writes get a time
// of their own, as they would.
void TestBoardRefresh::sameAsFullReadAfterRandomChanges()
{
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    BoardState cached = m_state, full = m_state;
    RefreshCache cache;
    qint64 otherTime = kLongAgoNs;
    const QStringList places = {"在席", "外出", "会議室", "出張", "帰宅"}; // 在席/外出/出張/帰宅 are 4 bytes
    int current = 0;
    int personChanges = 0, memoRewrites = 0; // changes that need a whole read
    auto byOther = [&](const QString &path) { setModified(path, otherTime += 1'000'000); };
    auto byThisDesk = [&](const QString &path) {
        if (QFile::exists(path)) setModified(path, kLongAgoNs);
    };
    auto randomPlace = [&] { return places[int(rng.bounded(places.size()))]; };

    tick(cache, cached);
    fullTick(full);
    compareShown(cached, full, "start");
    const int steps = 300;
    for (int step = 0; step < steps; ++step) {
        const QString memo = memoIn(current);
        const QString persons = personsIn(current);
        const int op = int(rng.bounded(11));
        const char *what = "";
        switch (op) {
        case 0: { // another desk sets a destination: person.dat replaced
            what = "another desk's destination";
            BoardState other;
            other.dataFolder = folder(current);
            QVERIFY(loadPersons(other, m_other));
            const int k = int(rng.bounded(int(other.personCount)));
            other.personPlaces[k] = randomPlace();
            other.dataFolder = m_dir->filePath(QStringLiteral("other/"));
            QVERIFY(savePersons(other, m_other, PersonsChange::whole()));
            replaceAsOtherDesk(persons, readBytes(m_other.localFile(QStringLiteral("person.dat"))));
            byOther(persons);
            ++personChanges;
            break;
        }
        case 1: { // another desk sends a memo
            what = "another desk's memo";
            appendAsOtherDesk(memo);
            byOther(memo);
            break;
        }
        case 2: { // another desk half-way through an append
            what = "a partial record";
            QFile f(memo);
            QVERIFY(f.open(QIODevice::Append));
            f.write(QByteArray(120, '\x01'));
            f.close();
            byOther(memo);
            break;
        }
        case 3: { // this desk deletes one memo
            what = "this desk's delete";
            const qint32 records = qint32(QFileInfo(memo).size() / MemoRecord::kSize);
            if (records > 0) deleteMemo(cached, m_desk, qint32(rng.bounded(records)) + 1);
            byThisDesk(memo);
            ++memoRewrites;
            break;
        }
        case 4:
            what = "this desk's restore";
            restoreAllMemos(cached, m_desk);
            byThisDesk(memo);
            ++memoRewrites;
            break;
        case 5:
            what = "this desk's delete all";
            deleteAllMemos(cached, m_desk);
            memoRewrites += 2; // gone, then created again empty
            break;
        case 6: { // this desk sets a destination
            what = "this desk's destination";
            const int k = int(rng.bounded(int(cached.personCount)));
            cached.personPlaces[k] = full.personPlaces[k] = randomPlace();
            savePersons(cached, m_desk, PersonsChange::place(k));
            byThisDesk(persons);
            ++personChanges;
            break;
        }
        case 7: // this desk's data folder dialog
            what = "this desk's folder change";
            current = 1 - current;
            cached.dataFolder = full.dataFolder = folder(current);
            cached.personFileMissing = full.personFileMissing = 0;
            QVERIFY(saveDataFolder(cached, m_desk));
            byThisDesk(pathFile());
            ++personChanges;
            ++memoRewrites;
            break;
        case 8: { // pathfile.dat edited by hand, same length
            what = "pathfile.dat by hand";
            current = 1 - current;
            writeBytes(pathFile(), sjis(folder(current)) + "\r\n");
            byOther(pathFile());
            ++personChanges;
            ++memoRewrites;
            break;
        }
        case 9: { // person.dat rewritten in place by another tool, same size
            what = "person.dat in place";
            QByteArray bytes = readBytes(persons);
            const QByteArray from = sjis(places[rng.bounded(2) ? 0 : 1]), to = sjis(places[rng.bounded(2) ? 3 : 4]);
            const int at = int(bytes.indexOf(from));
            if (at >= 0) bytes.replace(at, from.size(), to);
            writeBytes(persons, bytes);
            byOther(persons);
            ++personChanges;
            break;
        }
        default:
            what = "nothing";
            break;
        }
        tick(cache, cached);
        fullTick(full);
        compareShown(cached, full, what);
        if (QTest::currentTestFailed()) {
            qWarning("seed %u, step %d", seed, step);
            return;
        }
    }
    // The comparison meant something: files were read whole only after changes that need it
    // (and on every tenth tick), appended memos as tails.
    QVERIFY2(cache.reads().persons <= personChanges + steps / 10 + 1, QByteArray::number(cache.reads().persons));
    QVERIFY2(cache.reads().memoFull <= memoRewrites + steps / 10 + 1, QByteArray::number(cache.reads().memoFull));
    QVERIFY(cache.reads().memoTail > 0);
}

void TestBoardRefresh::readsOnlyWhatChanged()
{
    BoardState s = m_state;
    RefreshCache cache;
    auto reads = [&] {
        const auto &r = cache.reads();
        return QList<int>{r.dataFolder, r.persons, r.memoFull, r.memoTail};
    };
    tick(cache, s); // reads all; creates the memo file
    setModified(memoIn(0), kLongAgoNs);
    tick(cache, s);
    const QList<int> settledReads = reads();
    for (int i = 0; i < 7; ++i) tick(cache, s);
    QCOMPARE(reads(), settledReads);

    // Appended memos are read from the first new record on.
    for (int i = 0; i < 3; ++i) appendAsOtherDesk(memoIn(0));
    tick(cache, s); // the tenth: the safety net reads everything
    QCOMPARE(s.hasUnread, qint16(1));
    QCOMPARE(reads(), (QList<int>{settledReads[0] + 1, settledReads[1] + 1, settledReads[2] + 1, settledReads[3]}));
    setModified(memoIn(0), kLongAgoNs);
    appendAsOtherDesk(memoIn(0));
    setModified(memoIn(0), kLongAgoNs);
    tick(cache, s);
    QCOMPARE(cache.reads().memoTail, settledReads[3] + 1);

    // A file cut short (by another copy of this user's board) or replaced is read whole.
    const int full = cache.reads().memoFull;
    writeBytes(memoIn(0), readBytes(memoIn(0)).left(2 * MemoRecord::kSize));
    setModified(memoIn(0), kLongAgoNs);
    tick(cache, s);
    QCOMPARE(cache.reads().memoFull, full + 1);
    QCOMPARE(s.hasUnread, qint16(1));
    replaceAsOtherDesk(memoIn(0), QByteArray(3 * MemoRecord::kSize, '\0'));
    setModified(memoIn(0), kLongAgoNs);
    tick(cache, s);
    QCOMPARE(cache.reads().memoFull, full + 2);
    QCOMPARE(s.hasUnread, qint16(0));
}

// A file written again within one step of the file system's clock keeps its size and
// modification time; the refresh reads again any file written within the last few seconds, also
// on a desk whose clock runs a minute ahead of the file server's.
void TestBoardRefresh::rereadsWhatWasWrittenWithinOneClockStep_data()
{
    QTest::addColumn<qint64>("deskClockAheadS");
    QTest::newRow("clocks agree") << qint64(0);
    QTest::newRow("desk a minute ahead") << qint64(60);
}

void TestBoardRefresh::rereadsWhatWasWrittenWithinOneClockStep()
{
    QFETCH(qint64, deskClockAheadS);
    BoardState s = m_state;
    RefreshCache cache;
    BoardState other;
    other.dataFolder = folder(0);
    QVERIFY(loadPersons(other, m_other));
    other.personPlaces[2] = QStringLiteral("外出");
    QVERIFY(savePersons(other, m_other, PersonsChange::place(2)));
    // On a whole millisecond, so that setting it again gives the very same stamp.
    const qint64 written = FileStamp::of(personsIn(0)).modifiedNs / 1'000'000 * 1'000'000;
    setModified(personsIn(0), written);
    QCOMPARE(FileStamp::of(personsIn(0)).modifiedNs, written);
    QVERIFY(nowNs() - written < kUnsettledNs);
    setWallClockShiftForTesting(deskClockAheadS);
    const auto clockBack = qScopeGuard([] { setWallClockShiftForTesting(0); });
    tick(cache, s);
    QCOMPARE(s.personPlaces[2], QStringLiteral("外出"));

    QByteArray bytes = readBytes(personsIn(0));
    bytes.replace(sjis(QStringLiteral("外出")), sjis(QStringLiteral("出張")));
    writeBytes(personsIn(0), bytes);
    setModified(personsIn(0), written);
    tick(cache, s);
    QCOMPARE(s.personPlaces[2], QStringLiteral("出張"));
}

void TestBoardRefresh::watchReportsSavesOfOtherDesks()
{
    RefreshCache cache;
    FileQueue queue;
    FileWatch watch(queue);
    QSignalSpy changed(&watch, &FileWatch::changed);
    watch.watch({cache.dataFolderFile(m_state, m_desk), cache.personsFile(m_state, m_desk),
                 cache.memoFile(m_state, m_desk)});
    QCOMPARE(watch.files().size(), 3);

    BoardState other;
    other.dataFolder = folder(0);
    QVERIFY(loadPersons(other, m_other));
    // person.dat is replaced by a rename on every save: the second save is seen as well.
    for (const QString &place : {QStringLiteral("外出"), QStringLiteral("会議室")}) {
        const int before = int(changed.count());
        other.personPlaces[1] = place;
        QVERIFY(savePersons(other, m_other, PersonsChange::place(1)));
        QTRY_VERIFY(changed.count() > before);
    }
    // The memo file appears with the first memo, and grows with the next.
    for (int i = 0; i < 2; ++i) {
        const int before = int(changed.count());
        QVERIFY(appendMemo(other, m_other, QStringLiteral("山田"), unreadMemo(QStringLiteral("山田"))));
        QTRY_VERIFY(changed.count() > before);
    }
}

// A look at the files that waits (a share that stops answering) holds the queue's thread, not
// the watch's: its thread goes on, and the saves made meanwhile are reported when the look ends.
void TestBoardRefresh::watchGoesOnWhileItsLookWaits()
{
    RefreshCache cache;
    FileQueue queue;
    FileWatch watch(queue);
    QSignalSpy changed(&watch, &FileWatch::changed);
    watch.watch({cache.personsFile(m_state, m_desk)});
    QVERIFY(queue.waitUntilIdle(10000));

    BoardState other;
    other.dataFolder = folder(0);
    QVERIFY(loadPersons(other, m_other));
    setHoldForTesting(QStringLiteral("watch.look"), 1500);
    other.personPlaces[1] = QStringLiteral("外出");
    QVERIFY(savePersons(other, m_other, PersonsChange::place(1)));
    // This thread sees the look held: it was not the one holding it.
    QTRY_COMPARE(holdsUnderWayForTesting(QStringLiteral("watch.look")), 1);
    other.personPlaces[1] = QStringLiteral("会議室");
    QVERIFY(savePersons(other, m_other, PersonsChange::place(1)));
    QCOMPARE(changed.count(), 0);
    QTRY_VERIFY(changed.count() > 0);
    // The file replaced while the look waited is watched again: a write in place, which only the
    // file's own watch reports, is seen.
    QVERIFY(queue.waitUntilIdle(10000));
    const int before = int(changed.count());
    const QByteArray bytes = readBytes(personsIn(0));
    QFile inPlace(personsIn(0));
    QVERIFY(inPlace.open(QIODevice::ReadWrite));
    QCOMPARE(inPlace.write(bytes), bytes.size());
    inPlace.close();
    QTRY_VERIFY(changed.count() > before);
}

QTEST_GUILESS_MAIN(TestBoardRefresh)
#include "tst_board_refresh.moc"
