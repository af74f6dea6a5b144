// The memo file: the 300-byte record, where appends land, the unread scans and status changes.
#include "board/MemoFile.h"

#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>


using namespace kz;
using namespace kztest;

namespace {

// A 300-byte record with the given status and an 'x' filling the rest, so statuses stand out.
QByteArray rawRecord(qint16 status)
{
    // Each record starts as 300 bytes of 'x', so a test that checks a status sees at once whether
    // only the two status bytes were changed.
    QByteArray r(MemoRecord::kSize, 'x');
    // The status sits little-endian in the first two bytes: status 1 gives 01 00, and status 2
    // gives 02 00.
    r[0] = char(status & 0xFF);
    r[1] = char(status >> 8);
    return r;
}

// Records follow one another in the order given, so record n (counting from 1) has the nth status;
// {0, 1, 0} gives 900 bytes.
QByteArray recordsWithStatus(std::initializer_list<qint16> statuses)
{
    QByteArray out;
    for (qint16 s : statuses) out += rawRecord(s);
    return out;
}

// Record numbers count from 1, so record 2's status is read at byte 300; the offset is multiplied
// in qsizetype rather than int.
qint16 statusAt(const QByteArray &file, int n)
{
    return int16At(file, qsizetype(n - 1) * MemoRecord::kSize);
}

} // namespace

// Each slot runs on a fresh temporary tree built by init, so no test sees files or state left by
// another.
class TestBoardMemo : public QObject {
    Q_OBJECT
private slots:
    // init runs before every slot, including each data row of the data-driven slots.
    void init();
    void recordLayout();
    void longTextsAreCut();
    void appendLandsAfterWholeRecords_data();
    void appendLandsAfterWholeRecords();
    void findsUnreadInTurn();
    void countsUnread();
    void onlyAnAppendCreatesAMemoFile();
    void statusChanges();
    void deleteAllMemos();
    void fileNamesFromPersonNames();
    void refusesUnsafeNamesAndUnstorableText();
    void namesEveryDeskCanUseForAMemoFile_data();
    void namesEveryDeskCanUseForAMemoFile();
    void recordNumbersPast32767();
    void unconfirmedAppendIsNotStoredTwice();

private:
    // Replacing this pointer in init destroys the previous QTemporaryDir, which removes that
    // test's folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    BoardState m_state;
    DeskPaths m_desk;
    // The memo file of the user set in init, so reads and status changes by m_state act on this
    // file.
    QString userFile() const { return m_dir->filePath(QStringLiteral("shared/山田.mem")); }
};

void TestBoardMemo::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir(m_dir->path()).mkpath(QStringLiteral("shared"));
    QDir(m_dir->path()).mkpath(QStringLiteral("desk"));
    m_desk.workDir = m_dir->filePath(QStringLiteral("desk"));
    m_state = BoardState();
    // The trailing slash matters: the memo path is the data folder with the name and ".mem"
    // appended directly, as fileNamesFromPersonNames checks.
    m_state.dataFolder = m_dir->filePath(QStringLiteral("shared")) + QLatin1Char('/');
    m_state.userName = QStringLiteral("山田");
}

void TestBoardMemo::recordLayout()
{
    MemoRecord r;
    r.status = 1;
    r.recipient = QStringLiteral("山田");
    r.dateText = QStringLiteral("2026/12/13");
    r.timeText = QStringLiteral("9:05:00");
    r.taker = QStringLiteral("鈴木");
    r.kind = 2;
    r.contact = 1;
    r.request = -2;
    r.caller = QStringLiteral("風見商事 佐藤");
    r.message = QStringLiteral("折り返しを～");
    const cp932::EncodeResult bytes = r.toBytes();
    QVERIFY(bytes.ok());

    // The field widths are 2 + 20 + 12 + 10 + 20 + 6 + 30 + 200 = 300 bytes. kind, contact and
    // request take two little-endian bytes each, so -2 is FE FF.
    const QByteArray expected = QByteArray::fromHex("0100") + padded(sjis(r.recipient), 20) + padded("2026/12/13", 12)
                              + padded("9:05:00", 10) + padded(sjis(r.taker), 20) + QByteArray::fromHex("02000100FEFF")
                              + padded(sjis(r.caller), 30) + padded(QByteArray::fromHex("90DC82E895D482B582F08160"), 200);
    QCOMPARE(expected.size(), 300);
    QCOMPARE(bytes.bytes.toHex(), expected.toHex());

    // Read back, each text is its field's whole content, trailing blanks included.
    const MemoRecord back = MemoRecord::fromBytes(bytes.bytes.constData());
    QCOMPARE(back.status, qint16(1));
    // 山田 is 4 bytes in Shift-JIS. The remaining 16 bytes of the 20-byte field read back as 16
    // blanks, because reading does not trim.
    QCOMPARE(back.recipient, QStringLiteral("山田") + QString(16, QLatin1Char(' ')));
    QCOMPARE(back.caller, r.caller + QString(30 - sjis(r.caller).size(), QLatin1Char(' ')));
    // replace changes r.message in place. That is harmless here, since the bytes were taken
    // earlier, and the wave dash U+301C reads back as U+FF5E.
    QCOMPARE(back.message.trimmed(), r.message.replace(QChar(0x301C), QChar(0xFF5E)));
    QCOMPARE(back.kind, qint16(2));
    QCOMPARE(back.contact, qint16(1));
    QCOMPARE(back.request, qint16(-2));
}

void TestBoardMemo::longTextsAreCut()
{
    MemoRecord r;
    r.recipient = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"); // 25 bytes: the first 20 are kept
    r.taker = QStringLiteral("A") + QString(10, QChar(0x3042)); // 21 bytes: the last あ cannot fit
    const QByteArray bytes = r.toBytes().bytes;
    QCOMPARE(bytes.mid(MemoRecord::kRecipientAt, 20), QByteArray("ABCDEFGHIJKLMNOPQRST"));
    // 'A' and nine あ make 19 bytes, and one blank fills the 20th, because a two-byte character is
    // never split.
    QCOMPARE(bytes.mid(MemoRecord::kTakerAt, 20), "A" + sjis(QString(9, QChar(0x3042))) + " ");
    // An unset text is stored as blanks for the whole width of its field.
    QCOMPARE(bytes.mid(MemoRecord::kDateAt, 12), QByteArray(12, ' '));
    // A field cut by another writer in the middle of a pair reads as one replacement character.
    QByteArray cut = bytes;
    // The 20th byte of the taker field becomes a lead byte with no trail byte inside the field.
    cut[MemoRecord::kTakerAt + 19] = char(0x82);
    QVERIFY(MemoRecord::fromBytes(cut.constData()).taker.endsWith(QChar(0xFFFD)));
}

void TestBoardMemo::appendLandsAfterWholeRecords_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("offset");
    // An empty file receives the record at 0. Three whole records receive it at 900. With 650
    // bytes, the 50-byte partial record is overwritten from 600.
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("3 records") << 900 << 900;
    QTest::newRow("2 records and a partial one") << 650 << 600;
}

void TestBoardMemo::appendLandsAfterWholeRecords()
{
    QFETCH(int, length);
    QFETCH(int, offset);
    const QString recipientFile = m_dir->filePath(QStringLiteral("shared/鈴木.mem"));
    const QByteArray before = recordsWithStatus({0, 1, 0}).left(length);
    // With length 0 no file is written, so the append must also create the file.
    if (length) writeBytes(recipientFile, before);
    MemoRecord r;
    r.status = 1;
    r.recipient = QStringLiteral("鈴木");
    QVERIFY(appendMemo(m_state, m_desk, QStringLiteral("鈴木"), r));
    const QByteArray after = readBytes(recipientFile);
    // For the 650-byte row this gives 600 + 300 = 900: the partial bytes are replaced, not kept.
    QCOMPARE(after.size(), offset + 300);
    QCOMPARE(after.left(offset), before.left(offset));
    QCOMPARE(after.mid(offset), r.toBytes().bytes);
    // The append removes its lock file when it is done.
    QVERIFY(!QFile::exists(recipientFile + QStringLiteral(".lock")));
}

void TestBoardMemo::findsUnreadInTurn()
{
    // Records 2 and 5 unread out of 6; record 3 has status 2, which no desk writes; an unread
    // partial record at the end is no record.
    writeBytes(userFile(), recordsWithStatus({0, 1, 2, 0, 1, 0}) + rawRecord(1).left(100));
    // The search starts after the record number given: from 0 it finds record 2, and from 2 it
    // finds record 5.
    FindResult f = findNextUnread(m_state, m_desk, 0);
    QCOMPARE(f.outcome, FindResult::Outcome::Found);
    QCOMPARE(f.lastRead, 2);
    QCOMPARE(f.record.status, qint16(1));
    f = findNextUnread(m_state, m_desk, 2);
    QCOMPARE(f.outcome, FindResult::Outcome::Found);
    QCOMPARE(f.lastRead, 5);
    f = findNextUnread(m_state, m_desk, 5);
    // At the end, lastRead is the number of whole records (6). The 100-byte tail does not count,
    // even though its status is 1.
    QCOMPARE(f.outcome, FindResult::Outcome::EndOfFile);
    QCOMPARE(f.lastRead, 6);

    // A missing file is at its end at once.
    m_state.userName = QStringLiteral("新人");
    f = findNextUnread(m_state, m_desk, 0);
    QCOMPARE(f.outcome, FindResult::Outcome::EndOfFile);
    QCOMPARE(f.lastRead, 0);

    // An unreachable folder fails.
    m_state.dataFolder = m_dir->filePath(QStringLiteral("gone/"));
    // A folder that does not exist gives Failed, unlike a missing file in an existing folder,
    // which gives EndOfFile.
    QCOMPARE(findNextUnread(m_state, m_desk, 0).outcome, FindResult::Outcome::Failed);
}

void TestBoardMemo::countsUnread()
{
    // The 1 set beforehand shows that the count resets the value to 0 when the user has no memo
    // file.
    m_state.hasUnread = 1;
    countUnread(m_state, m_desk);
    QCOMPARE(m_state.hasUnread, qint16(0));

    // Status 2 does not count as unread, and neither does a 299-byte tail whose status is 1.
    writeBytes(userFile(), recordsWithStatus({0, 2}) + rawRecord(1).left(299));
    countUnread(m_state, m_desk);
    QCOMPARE(m_state.hasUnread, qint16(0));
    writeBytes(userFile(), recordsWithStatus({0, 2, 1}));
    countUnread(m_state, m_desk);
    QCOMPARE(m_state.hasUnread, qint16(1));
}

void TestBoardMemo::onlyAnAppendCreatesAMemoFile()
{
    // Reading and status changes of a user whose file does not exist (no memo yet, or no folder
    // set, which makes the empty name's ".mem") find no memos and leave the folder as it was.
    const QDir shared(m_dir->filePath(QStringLiteral("shared")));
    // Both a real name and the empty name are tried. The empty name stands for the case where no
    // name is set.
    for (const QString &user : {QStringLiteral("山田"), QString()}) {
        m_state.userName = user;
        m_state.hasUnread = 1;
        countUnread(m_state, m_desk);
        QCOMPARE(m_state.hasUnread, qint16(0));
        QVERIFY(scanUnread(m_state, m_desk, 1).ok);
        QCOMPARE(findNextUnread(m_state, m_desk, 0).outcome, FindResult::Outcome::EndOfFile);
        QVERIFY(restoreAllMemos(m_state, m_desk));
        // Record 1 does not exist, so deleting it fails instead of creating a file.
        QVERIFY(!deleteMemo(m_state, m_desk, 1));
        // Nothing is created, not even a lock file.
        QCOMPARE(shared.entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    QVERIFY(appendMemo(m_state, m_desk, QStringLiteral("山田"), MemoRecord()));
    QCOMPARE(shared.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("山田.mem")});
}

void TestBoardMemo::statusChanges()
{
    const QByteArray tail = rawRecord(0).left(50);
    writeBytes(userFile(), recordsWithStatus({1, 1}) + tail);
    // Deleting sets record 2's status to 0. The 50-byte tail after the whole records stays as it
    // was.
    QVERIFY(deleteMemo(m_state, m_desk, 2));
    QByteArray file = readBytes(userFile());
    QCOMPARE(file, recordsWithStatus({1, 0}) + tail); // only the status changed

    // Past the end (the file was shortened while the memo was shown): nothing changes.
    const FileResult past = deleteMemo(m_state, m_desk, 3);
    QVERIFY(!past);
    QVERIFY(!past.reason.isEmpty());
    QCOMPARE(readBytes(userFile()), file);

    writeBytes(userFile(), recordsWithStatus({0, 2}) + tail);
    // Restoring sets every whole record's status to 1, the 2 included, and leaves the tail alone.
    QVERIFY(restoreAllMemos(m_state, m_desk));
    file = readBytes(userFile());
    QCOMPARE(file, recordsWithStatus({1, 1}) + tail);
    QCOMPARE(statusAt(file, 2), qint16(1));
}

void TestBoardMemo::deleteAllMemos()
{
    writeBytes(userFile(), recordsWithStatus({1}));
    // The kz:: qualification is needed: unqualified, the name would resolve to this slot.
    QVERIFY(kz::deleteAllMemos(m_state, m_desk));
    QVERIFY(!QFile::exists(userFile()));
    const FileResult again = kz::deleteAllMemos(m_state, m_desk);
    QVERIFY(!again);
    // The second deletion fails because the file is already gone, and the failure names the file.
    QCOMPARE(again.path, userFile());
    QVERIFY(!QFile::exists(userFile()));
}

void TestBoardMemo::fileNamesFromPersonNames()
{
    const QString longName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    // A file name keeps the whole 25-character name. It is not cut like the 20-byte recipient
    // field.
    QCOMPARE(memoFilePath(m_state, m_desk, longName).path, m_state.dataFolder + longName + ".mem");
    QVERIFY(appendMemo(m_state, m_desk, longName, MemoRecord()));
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("shared"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{longName + ".mem"});
    // The file system sees the name itself (stored in UTF-8 on Linux, in UTF-16 on Windows).
    QVERIFY(appendMemo(m_state, m_desk, QStringLiteral("山田"), MemoRecord()));
    QVERIFY(QDir(m_state.dataFolder).entryList(QDir::Files).contains(QStringLiteral("山田.mem")));

    // A data folder without a directory part lies in the desk's working directory.
    m_state.dataFolder.clear();
    // An empty data folder puts the file in the working directory, joined with a slash.
    QCOMPARE(memoFilePath(m_state, m_desk, QStringLiteral("山田")).path, m_desk.workDir + QStringLiteral("/山田.mem"));
}

void TestBoardMemo::namesEveryDeskCanUseForAMemoFile_data()
{
    QTest::addColumn<QString>("name");
    // The expected reason only has to contain this fragment.
    QTest::addColumn<QString>("refusalHolds"); // empty: the name is usable
    // Device names are refused in any letter case, and also with an extension or a blank after
    // them.
    for (const char *device : {"CON", "con", "Prn", "AUX", "nul.txt", "COM1", "com9.a.b", "LPT1", "lpt9", "CON .x"})
        QTest::newRow(device) << QString::fromLatin1(device) << QStringLiteral("装置名");
    for (const char *ch : {"<", ">", ":", "\"", "|", "?", "*"})
        QTest::newRow(ch) << QStringLiteral("山%1田").arg(QLatin1String(ch)) << QStringLiteral("「%1」").arg(QLatin1String(ch));
    QTest::newRow("trailing dot") << QStringLiteral("x.") << QStringLiteral("末尾");
    QTest::newRow("trailing blank") << QStringLiteral("山田 ") << QStringLiteral("末尾");
    QTest::newRow("control character") << QStringLiteral("a\x01b") << QStringLiteral("制御文字");
    QTest::newRow("path") << QStringLiteral("../x") << QStringLiteral("..");
    // COM10, LPT0, longer words, full-width look-alikes and the empty name all pass, so only the
    // exact device names followed by 1 to 9 are refused.
    for (const char *ok : {"COM", "COM10", "LPT0", "CONSOLE", "CONx", "x.y", "山田 太郎", "ＣＯＮ", "＜山田＞", ""})
        QTest::newRow(ok) << QString::fromUtf8(ok) << QString();
}

void TestBoardMemo::namesEveryDeskCanUseForAMemoFile()
{
    QFETCH(QString, name);
    QFETCH(QString, refusalHolds);
    const QString why = memoNameFault(name);
    if (refusalHolds.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.contains(refusalHolds), qPrintable(why));
}

void TestBoardMemo::refusesUnsafeNamesAndUnstorableText()
{
    const QStringList unsafe = {"../x", "a/b", "a\\b", "..", "C:x", QStringLiteral("a\tb")};
    for (const QString &name : unsafe) {
        // Path separators, "..", a drive prefix and control characters are all refused, before any
        // file is touched.
        QVERIFY2(!unsafeNameReason(name).isEmpty(), qPrintable(name));
        const FileResult r = appendMemo(m_state, m_desk, name, MemoRecord());
        QVERIFY(!r);
        QVERIFY(!r.reason.isEmpty());
        // The unsafe name becomes the user name, so the reading and status paths are checked as
        // well as appending.
        m_state.userName = name;
        QCOMPARE(findNextUnread(m_state, m_desk, 0).outcome, FindResult::Outcome::Failed);
        QVERIFY(!restoreAllMemos(m_state, m_desk));
        QVERIFY(!kz::deleteAllMemos(m_state, m_desk));
        // countUnread returns nothing to check. The checks after the loop show that it, too,
        // created nothing.
        countUnread(m_state, m_desk);
    }
    QVERIFY(unsafeNameReason(QStringLiteral("山田 太郎")).isEmpty());
    QVERIFY(unsafeNameReason(QString()).isEmpty());
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("shared"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // Only the two folders made by init exist, so "../x" did not create anything beside "shared".
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"desk", "shared"}));

    MemoRecord r;
    r.message = QStringLiteral("よろしく😀");
    const FileResult refused = appendMemo(m_state, m_desk, QStringLiteral("山田"), r);
    QVERIFY(!refused);
    // A character that Shift-JIS cannot store is refused, and the reason names its code point; no
    // file is created.
    QVERIFY(refused.reason.contains(QStringLiteral("U+1F600")));
    QVERIFY(!QFile::exists(userFile()));
}

void TestBoardMemo::recordNumbersPast32767()
{
    {
        QFile f(userFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Extending the file fills it with zero bytes: 32768 records, all with status 0.
        QVERIFY(f.resize(qint64(32768) * MemoRecord::kSize)); // every record deleted (status 0)
    }
    MemoRecord r;
    r.status = 1;
    // The new memo becomes record 32769, a number beyond the 32767 that a 16-bit value can hold.
    QVERIFY(appendMemo(m_state, m_desk, m_state.userName, r));
    const FindResult f = findNextUnread(m_state, m_desk, 32767);
    QCOMPARE(f.outcome, FindResult::Outcome::Found);
    // The search from 32767 passes over record 32768 and reports 32769, so record numbers are not
    // held in 16 bits.
    QCOMPARE(f.lastRead, 32769);
    QVERIFY(deleteMemo(m_state, m_desk, 32769));
    countUnread(m_state, m_desk);
    QCOMPARE(m_state.hasUnread, qint16(0));
}

// A read-back that does not show the memo (a share's view lagging) while the memo is stored: the
// next try finds it instead of storing it again, and the memo counts as sent.
void TestBoardMemo::unconfirmedAppendIsNotStoredTwice()
{
    QVERIFY(appendMemo(m_state, m_desk, m_state.userName, MemoRecord())); // record 1: another memo
    MemoRecord r;
    r.status = 1;
    r.message = QStringLiteral("折り返しお願いします");
    setMemoReadBackFaultsForTesting(1, 0);
    const FileResult result = appendMemo(m_state, m_desk, m_state.userName, r);
    // The injected faults are reset at once, so the checks below and later tests read back
    // normally.
    setMemoReadBackFaultsForTesting(0);
    QVERIFY2(result, qPrintable(result.message()));
    QFile f(userFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Exactly two records are stored: the earlier memo and the retried one, once.
    QCOMPARE(bytes.size(), 2 * MemoRecord::kSize);
    QCOMPARE(bytes.mid(MemoRecord::kSize), r.toBytes().bytes);
}

// The test runs without a GUI. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestBoardMemo)
#include "tst_board_memo.moc"
