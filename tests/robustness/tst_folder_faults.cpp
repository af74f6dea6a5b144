// The shared folder failing under a running board: mounted read-only, full, gone and back; a file
// server that refuses the atomic replace; a lock left behind by a desk that died; files that are
// links out of the folder and names that would be paths. In every case the board keeps running,
// tells the user in words what was not saved, loses nothing already stored, and works again once
// the folder does. Mounts need root: those cases are skipped where mount is not permitted.

#include "board/BoardState.h"
#include "board/DataFiles.h"
#include "board/MemoFile.h"
#include "board/SharedFile.h"
#include "mainwindow/Form1.h"
#include "memos/Form7.h"

#include "support/Boxes.h"
#include "support/FileWork.h"
#include "support/Office.h"
#include "support/TestMain.h"
#include "support/Board.h"
#include "support/Widgets.h"

#include <QScopeGuard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QtTest>

using namespace kztest;

namespace {

const QString kOwner = QStringLiteral("山田");
const QStringList kNames = {kOwner, QStringLiteral("鈴木"), QStringLiteral("佐藤")};
const QStringList kPlaces = {QStringLiteral("在席"), QStringLiteral("外出"), QString()};

// Types a destination for cell i on the board, as a user does, and lets the save end.
void typeAndSave(Form1 *board, int i, const QString &text)
{
    typeDestination(board, i, text);
    QVERIFY(fileWorkDone());
}

QByteArray memoRecord(const QString &message, qint16 status = 1)
{
    kz::MemoRecord r;
    r.status = status;
    r.recipient = kOwner;
    r.dateText = QStringLiteral("2026/12/13");
    r.timeText = QStringLiteral("9:00:00");
    r.taker = QStringLiteral("鈴木");
    r.message = message;
    return r.toBytes().bytes;
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A small file system of its own on the shared folder, for faults only a mount can make.
struct SharedMount {
    QString dir;
    bool mounted = false;
    SharedMount(const QString &at, const QString &options) : dir(at)
    {
        mounted = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                options, QStringLiteral("kazamiban-share"), dir});
    }
    ~SharedMount()
    {
        if (mounted) run(QStringLiteral("umount"), {QStringLiteral("-l"), dir});
    }
    bool remount(const QString &options) const
    {
        return run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,") + options, dir});
    }
};

// Fills the file system that holds the folder until not one more byte fits.
void fill(const QString &path)
{
    QFile filler(path);
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {}
    while (filler.write("x", 1) == 1) {}
}

} // namespace

class TestFolderFaults : public QObject {
    Q_OBJECT
    Office *office = nullptr;
    QString personFile() const { return office->shared(QStringLiteral("person.dat")); }
    QString ownerMemos() const { return office->shared(kOwner + QStringLiteral(".mem")); }
    void writeFolder() const
    {
        writeBytes(personFile(), personDat(kNames, kPlaces));
        writeBytes(ownerMemos(), memoRecord(QStringLiteral("折り返し下さい")));
    }

private slots:
    void initTestCase() { office = new Office(kOwner); }
    void init()
    {
        office->clearShare();
        kz::setAtomicReplaceRefusedForTesting(false);
    }
    void cleanup()
    {
        closeBoard();
        kz::setAtomicReplaceRefusedForTesting(false);
    }
    void cleanupTestCase() { delete office; }

    void readOnlyFolder();
    void fullFolder();
    void folderGoneAndBack();
    void atomicReplaceRefused();
    void lockLeftByDeadDesk_data();
    void lockLeftByDeadDesk();
    void linksOutOfTheFolder_data();
    void linksOutOfTheFolder();
    void namesThatWouldBePaths_data();
    void namesThatWouldBePaths();
};

// The share mounted read-only: the board still shows persons and the user's unread memo; a
// destination typed on the board, a destination set and a memo sent from another desk are each
// refused with a message that says the folder cannot be written; nothing changes on disk. Once
// the share is writable again, the same actions go through.
void TestFolderFaults::readOnlyFolder()
{
    SharedMount share(office->share, QStringLiteral("size=1m"));
    if (!share.mounted) QSKIP("mount is not permitted here (needs root)");
    writeFolder();
    const QByteArray persons = readBytes(personFile());
    QVERIFY(share.remount(QStringLiteral("ro")));

    MessageBoxes box;
    Form1 *board = openBoard();
    QCOMPARE(kz::boardState().personCount, qint16(3));
    tick();
    QCOMPARE(kz::boardState().hasUnread, qint16(1));

    typeAndSave(board, 1, QStringLiteral("会議"));
    QTRY_COMPARE(box.count(), 1);
    QVERIFY2(box.texts[0].contains(QStringLiteral("保存できませんでした")) && box.texts[0].contains(QStringLiteral("読み取り専用")),
             qPrintable(box.texts[0]));
    QCOMPARE(readBytes(personFile()), persons);

    const auto other = office->otherDesk(QStringLiteral("鈴木"));
    const CtlRun set = ctl(other->path(), {QStringLiteral("set"), QStringLiteral("佐藤"), QStringLiteral("帰宅")});
    QCOMPARE(set.exitCode, 1);
    QVERIFY2(set.err.contains(QStringLiteral("読み取り専用")), qPrintable(set.err));
    const CtlRun memo = ctl(other->path(), {QStringLiteral("memo"), QStringLiteral("send"), QStringLiteral("--to"), kOwner,
                                            QStringLiteral("--message"), QStringLiteral("至急")});
    QCOMPARE(memo.exitCode, 1);
    QVERIFY2(memo.err.contains(QStringLiteral("読み取り専用")), qPrintable(memo.err));
    QCOMPARE(readBytes(ownerMemos()).size(), qsizetype(kz::MemoRecord::kSize));
    tick();
    QVERIFY(board->isVisible());

    QVERIFY(share.remount(QStringLiteral("rw")));
    typeAndSave(board, 1, QStringLiteral("会議"));
    QCOMPARE(ctl(other->path(), {QStringLiteral("set"), QStringLiteral("佐藤"), QStringLiteral("帰宅")}).exitCode, 0);
    QCOMPARE(ctl(other->path(), {QStringLiteral("memo"), QStringLiteral("send"), QStringLiteral("--to"), kOwner,
                                 QStringLiteral("--message"), QStringLiteral("至急")})
                 .exitCode,
             0);
    QCOMPARE(box.count(), 1);
    QCOMPARE(readBytes(personFile()), personDat(kNames, {QStringLiteral("在席"), QStringLiteral("会議"), QStringLiteral("帰宅")}));
    QCOMPARE(readBytes(ownerMemos()).size(), qsizetype(2 * kz::MemoRecord::kSize));
}

// The share full but for the one page a lock file takes. person.dat nearly fills a page, so a
// longer destination needs space there is none of: the atomic replace fails, the in-place write
// fails half-way and the old file is put back whole. A memo that would cross into a new page is refused and leaves no half
// record behind. Once space is freed, both go through.
void TestFolderFaults::fullFolder()
{
    SharedMount share(office->share, QStringLiteral("size=64k"));
    if (!share.mounted) QSKIP("mount is not permitted here (needs root)");
    QStringList names = kNames, places = kPlaces;
    while (personDat(names, places).size() < 4000) {
        names << QStringLiteral("社員%1").arg(names.size());
        places << QStringLiteral("東京本社　第二会議室（午後三時まで）");
    }
    writeBytes(personFile(), personDat(names, places));
    QByteArray memos;
    for (int i = 0; i < 13; ++i) memos += memoRecord(QStringLiteral("伝言%1").arg(i));
    writeBytes(ownerMemos(), memos); // 3,900 bytes: the next record crosses a page
    const QByteArray persons = readBytes(personFile());

    MessageBoxes box;
    Form1 *board = openBoard();
    QCOMPARE(kz::boardState().personCount, qint16(names.size()));
    // Full but for one page: room for the lock file a save takes first, and no more.
    writeBytes(office->shared(QStringLiteral("spare")), "x");
    fill(office->shared(QStringLiteral("filler")));
    QVERIFY(QFile::remove(office->shared(QStringLiteral("spare"))));

    const QString longPlace = QString(120, QChar(0x4F1A)); // 240 bytes more than "在席"
    typeAndSave(board, 0, longPlace);
    QTRY_COMPARE(box.count(), 1);
    QVERIFY2(box.texts[0].contains(QStringLiteral("保存できませんでした")) && box.texts[0].contains(QStringLiteral("空き")),
             qPrintable(box.texts[0]));
    QCOMPARE(readBytes(personFile()), persons);
    tick();
    QCOMPARE(kz::boardState().personFileMissing, qint16(0));

    const auto other = office->otherDesk(QStringLiteral("鈴木"));
    const CtlRun memo = ctl(other->path(), {QStringLiteral("memo"), QStringLiteral("send"), QStringLiteral("--to"), kOwner,
                                            QStringLiteral("--message"), QStringLiteral("満杯")});
    QCOMPARE(memo.exitCode, 1);
    QVERIFY2(memo.err.contains(QStringLiteral("空き")), qPrintable(memo.err));
    QCOMPARE(readBytes(ownerMemos()), memos);
    QStringList left = QDir(office->share).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected{QStringLiteral("person.dat"), kOwner + QStringLiteral(".mem"), QStringLiteral("filler")};
    expected.sort();
    QCOMPARE(left, expected);

    QVERIFY(QFile::remove(office->shared(QStringLiteral("filler"))));
    typeAndSave(board, 0, longPlace);
    QCOMPARE(ctl(other->path(), {QStringLiteral("memo"), QStringLiteral("send"), QStringLiteral("--to"), kOwner,
                                 QStringLiteral("--message"), QStringLiteral("満杯")})
                 .exitCode,
             0);
    QCOMPARE(box.count(), 1);
    places[0] = longPlace;
    QCOMPARE(readBytes(personFile()), personDat(names, places));
    QCOMPARE(readBytes(ownerMemos()).size(), qsizetype(14 * kz::MemoRecord::kSize));
    QVERIFY(readBytes(ownerMemos()).startsWith(memos));
}

// The share disappears while the board runs (a file server gone): the board says once that the
// data cannot be found and keeps running; a destination typed meanwhile is refused with a
// message. When the share is back, the next refresh counts the memos again and brings the board
// back to what the other desks wrote meanwhile; a second outage is told once again.
void TestFolderFaults::folderGoneAndBack()
{
    writeFolder();
    MessageBoxes box;
    Form1 *board = openBoard();
    const QString away = office->dir.filePath(QStringLiteral("share.away"));
    QVERIFY(QDir().rename(office->share, away));

    tick();
    QTRY_COMPARE(box.count(), 1);
    QCOMPARE(box.titles[0], QStringLiteral("データファイルが見つかりません"));
    QCOMPARE(kz::boardState().personFileMissing, qint16(1));
    tick();
    QCOMPARE(box.count(), 1);
    QCOMPARE(kz::boardState().hasUnread, qint16(0));
    typeAndSave(board, 1, QStringLiteral("会議"));
    QTRY_COMPARE(box.count(), 2);
    QVERIFY2(box.texts[1].contains(QStringLiteral("保存できませんでした")) && box.texts[1].contains(QStringLiteral("見つかりません")),
             qPrintable(box.texts[1]));
    QVERIFY(!QDir(office->share).exists()); // nothing was made in its place
    QVERIFY(board->isVisible());

    QVERIFY(QDir().rename(away, office->share));
    const auto other = office->otherDesk(QStringLiteral("鈴木"));
    QCOMPARE(ctl(other->path(), {QStringLiteral("set"), QStringLiteral("佐藤"), QStringLiteral("帰宅")}).exitCode, 0);
    // The refresh kept trying quietly: the next one shows the board again, no path re-entered.
    tick();
    QCOMPARE(kz::boardState().hasUnread, qint16(1));
    QCOMPARE(kz::boardState().personFileMissing, qint16(0));
    QTRY_COMPARE(element(board, QStringLiteral("Label2"), 2)->text(), QStringLiteral("帰宅"));
    typeAndSave(board, 1, QStringLiteral("会議"));
    QCOMPARE(box.count(), 2);
    QCOMPARE(readBytes(personFile()), personDat(kNames, {QStringLiteral("在席"), QStringLiteral("会議"), QStringLiteral("帰宅")}));

    QVERIFY(QDir().rename(office->share, away));
    tick();
    tick();
    QTRY_COMPARE(box.count(), 3);
    QCOMPARE(box.titles[2], QStringLiteral("データファイルが見つかりません"));
    QVERIFY(QDir().rename(away, office->share));
}

// A file server that refuses to rename over person.dat: the board writes the file where it
// stands instead, whole, and leaves no temporary file behind.
void TestFolderFaults::atomicReplaceRefused()
{
    writeFolder();
    MessageBoxes box;
    Form1 *board = openBoard();
    kz::setAtomicReplaceRefusedForTesting(true);
    typeAndSave(board, 2, QStringLiteral("出張（名古屋）"));
    typeAndSave(board, 0, QStringLiteral("帰"));
    QCOMPARE(box.count(), 0);
    QCOMPARE(readBytes(personFile()), personDat(kNames, {QStringLiteral("帰"), QStringLiteral("外出"), QStringLiteral("出張（名古屋）")}));
    QCOMPARE(QDir(office->share).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("person.dat"), kOwner + QStringLiteral(".mem")}));
    tick();
    QCOMPARE(kz::boardState().personFileMissing, qint16(0));
}

void TestFolderFaults::lockLeftByDeadDesk_data()
{
    QTest::addColumn<QString>("lockFile");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<int>("staleMs"); // the desk's stale period, shortened (0: the real one)
    QProcess gone;
    gone.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")}); // ends at once
    gone.waitForStarted();
    const qint64 deadPid = gone.processId();
    gone.waitForFinished();
    // As a lock file names its owner: process id, program, host name, machine and boot ids.
    const QString deadHere = QStringLiteral("%1\nkazamiban-ctl\n%2\n%3\n%4\n")
                                 .arg(deadPid)
                                 .arg(QSysInfo::machineHostName(), QString::fromLatin1(QSysInfo::machineUniqueId()),
                                      QString::fromLatin1(QSysInfo::bootUniqueId()));
    const QString elsewhere = QStringLiteral("4242\nkazamiban\nanother-desk\n");
    QTest::newRow("person.dat, desk on this computer that died") << "person.dat.lock" << deadHere << 0 << 0;
    QTest::newRow("person.dat, desk on another computer, long ago") << "person.dat.lock" << elsewhere << 60 << 3000;
    QTest::newRow("person.dat, desk on another computer, just now") << "person.dat.lock" << elsewhere << 0 << 0;
    QTest::newRow("memo file, desk on another computer, just now") << "山田.mem.lock" << elsewhere << 0 << 3000;
}

// A lock file left next to a shared file by a desk that died: a desk on this computer is seen to
// be gone at once; one on another computer is trusted for the stale period as this desk counts
// it, whatever the lock's date, then taken over. The save waits for that, never fails or waits on
// for good, and leaves no lock file.
void TestFolderFaults::lockLeftByDeadDesk()
{
    QFETCH(QString, lockFile);
    QFETCH(QString, owner);
    QFETCH(int, ageSeconds);
    QFETCH(int, staleMs);
    writeFolder();
    const QString lock = office->shared(lockFile);
    writeBytes(lock, owner.toUtf8());
    if (ageSeconds > 0) {
        QFile f(lock);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    const auto other = office->otherDesk(QStringLiteral("鈴木"));
    if (staleMs > 0) qputenv("KAZAMIBAN_TEST_STALE_MS", QByteArray::number(staleMs));
    const auto realStale = qScopeGuard([] { qunsetenv("KAZAMIBAN_TEST_STALE_MS"); });
    QElapsedTimer clock;
    clock.start();
    const CtlRun r = lockFile.startsWith(QStringLiteral("person"))
        ? ctl(other->path(), {QStringLiteral("set"), QStringLiteral("佐藤"), QStringLiteral("帰宅")})
        : ctl(other->path(), {QStringLiteral("memo"), QStringLiteral("send"), QStringLiteral("--to"), kOwner,
                              QStringLiteral("--message"), QStringLiteral("至急")});
    qInfo("taken over after %lld ms", clock.elapsed());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    if (owner.contains(QStringLiteral("another-desk"))) QVERIFY(clock.elapsed() >= (staleMs > 0 ? staleMs : 30000));
    QVERIFY(!QFile::exists(lock));
    if (lockFile.startsWith(QStringLiteral("person")))
        QCOMPARE(readBytes(personFile()), personDat(kNames, {QStringLiteral("在席"), QStringLiteral("外出"), QStringLiteral("帰宅")}));
    else
        QCOMPARE(readBytes(ownerMemos()).size(), qsizetype(2 * kz::MemoRecord::kSize));
}

void TestFolderFaults::linksOutOfTheFolder_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to a file elsewhere") << true;
    QTest::newRow("link to a file not there yet") << false;
}

// person.dat and the user's memo file are symbolic links to files outside the shared folder (a
// desk, or someone, put them there). No writer follows them: the board's destination, the
// memo window's Send, and kazamiban-ctl's set and memo send are each refused with a message,
// the files outside stay as they were, or are never created.
void TestFolderFaults::linksOutOfTheFolder()
{
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut (.lnk) on Windows, not a symbolic link");
#endif
    QFETCH(bool, targetExists);
    QTemporaryDir outside;
    const QString persons = outside.filePath(QStringLiteral("persons-elsewhere.dat"));
    const QString memos = outside.filePath(QStringLiteral("memos-elsewhere.dat"));
    const QByteArray personBytes = personDat(kNames, kPlaces);
    const QByteArray memoBytes = memoRecord(QStringLiteral("外のファイル"));
    QVERIFY(QFile::link(memos, ownerMemos()));
    MessageBoxes box;
    Form1 *board = nullptr;
    if (targetExists) {
        // The board reads through the link: reading harms nothing outside.
        writeBytes(persons, personBytes);
        writeBytes(memos, memoBytes);
        QVERIFY(QFile::link(persons, personFile()));
        board = openBoard();
    } else {
        writeBytes(personFile(), personBytes);
        board = openBoard();
        QVERIFY(QFile::remove(personFile()));
        QVERIFY(QFile::link(persons, personFile()));
    }
    QCOMPARE(kz::boardState().personCount, qint16(3));
    tick();
    QCOMPARE(kz::boardState().hasUnread, qint16(0)); // the linked memo file is not opened

    typeAndSave(board, 1, QStringLiteral("会議"));
    QTRY_COMPARE(box.count(), targetExists ? 1 : 2);
    QVERIFY2(box.texts.last().contains(QStringLiteral("シンボリックリンク")), qPrintable(box.texts.last()));

    const auto other = office->otherDesk(QStringLiteral("鈴木"));
    if (targetExists) {
        const CtlRun set = ctl(other->path(), {QStringLiteral("set"), QStringLiteral("佐藤"), QStringLiteral("帰宅")});
        QCOMPARE(set.exitCode, 1);
        QVERIFY2(set.err.contains(QStringLiteral("シンボリックリンク")), qPrintable(set.err));
        const CtlRun memo = ctl(other->path(), {QStringLiteral("memo"), QStringLiteral("send"), QStringLiteral("--to"), kOwner,
                                                QStringLiteral("--message"), QStringLiteral("至急")});
        QCOMPARE(memo.exitCode, 1);
        QVERIFY2(memo.err.contains(QStringLiteral("シンボリックリンク")), qPrintable(memo.err));
    }
    // The memo window's Send to the person whose memo file is the link.
    kz::boardState().selectedIndex = 0;
    kz::boardState().memoMode = 1;
    Form7 *memo = Form7::open();
    QVERIFY(QTest::qWaitForWindowExposed(memo));
    const int before = box.count();
    QTest::mouseClick(memo->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
    QTRY_COMPARE(box.count(), before + 1);
    QVERIFY2(box.texts.last().contains(QStringLiteral("シンボリックリンク")), qPrintable(box.texts.last()));
    QCOMPARE(Form7::loaded(), memo); // stays open with what was typed
    Form7::unload();

    QCOMPARE(kz::deleteAllMemos().ok, false);
    QVERIFY(QFileInfo(ownerMemos()).isSymLink());

    if (targetExists) {
        QCOMPARE(readBytes(persons), personBytes);
        QCOMPARE(readBytes(memos), memoBytes);
    } else {
        QVERIFY(!QFile::exists(persons));
        QVERIFY(!QFile::exists(memos));
    }
    QVERIFY(board->isVisible());
}

void TestFolderFaults::namesThatWouldBePaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("up and out") << QStringLiteral("../外");
    QTest::newRow("up and out, Windows way") << QStringLiteral("..\\外");
    QTest::newRow("absolute") << QStringLiteral("/tmp/kazamiban-外");
    QTest::newRow("drive") << QStringLiteral("C:外");
    QTest::newRow("control character") << QStringLiteral("外\x01");
}

// A person whose name would make a memo file path leave the shared folder: kazamiban-ctl refuses
// to send or list their memos, and a board whose user has that name reads no memo file at all.
// No file appears outside the shared folder.
void TestFolderFaults::namesThatWouldBePaths()
{
    QFETCH(QString, name);
    writeBytes(personFile(), personDat({kOwner, name}, {}));
    const QStringList before = QDir(office->dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const auto other = office->otherDesk(QStringLiteral("鈴木"));
    const CtlRun send = ctl(other->path(), {QStringLiteral("memo"), QStringLiteral("send"), QStringLiteral("--to"), name,
                                            QStringLiteral("--message"), QStringLiteral("至急")});
    QCOMPARE(send.exitCode, 1);
    QVERIFY2(send.err.contains(QStringLiteral("伝言ファイルの名前にできません")), qPrintable(send.err));
    const CtlRun list = ctl(other->path(), {QStringLiteral("memo"), QStringLiteral("list"), name});
    QCOMPARE(list.exitCode, 1);

    kz::BoardState s;
    s.dataFolder = office->share;
    s.userName = name;
    kz::countUnread(s, kz::DeskPaths{office->dir.path()});
    QCOMPARE(s.hasUnread, qint16(0));
    QVERIFY(!kz::findNextUnread(s, kz::DeskPaths{office->dir.path()}, 0).lastRead);

    QCOMPARE(QDir(office->dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(QDir(office->share).entryList(QDir::Files), QStringList{QStringLiteral("person.dat")});
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/kazamiban-外.mem")));
    QVERIFY(!QFile::exists(QDir(office->dir.path()).filePath(QStringLiteral("外.mem"))));
}

KZTEST_MAIN(TestFolderFaults)

#include "tst_folder_faults.moc"
