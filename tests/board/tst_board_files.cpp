// The five text files: bytes written, bytes read, malformed files, and person.dat shared by
// several desks.
#include "board/DataFiles.h"
#include "board/FileStamp.h"
#include "board/LineFormat.h"
#include "board/SharedFile.h"

#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace kz;
using namespace kztest;

namespace {

// One desk: its own record and working directory, sharing the folder `shared`.
struct Desk {
    BoardState state;
    DeskPaths paths;
    Desk(const QString &workDir, const QString &shared)
    {
        QDir().mkpath(workDir);
        paths.workDir = workDir;
        state.dataFolder = shared + QLatin1Char('/');
    }
    QString personFile() const { return paths.sharedFile(state.dataFolder, QStringLiteral("person.dat")); }
    void setPersons(const QList<QPair<QString, QString>> &persons)
    {
        state.personCount = qint16(persons.size());
        for (int i = 0; i < persons.size(); ++i) {
            state.personNames[i] = persons[i].first;
            state.personPlaces[i] = persons[i].second;
        }
    }
};

} // namespace

class TestBoardFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void savesEachFileByteForByte();
    void loadsEachFile();
    void missingLocalFilesGiveDefaults();
    void emptyAndBlankPersons();
    void malformedSettings_data();
    void malformedSettings();
    void malformedLists_data();
    void malformedLists();
    void failedWritesAreReported();
    void unstorableCharacterWritesNothing();
    void twoDesksChangingDifferentPersonsBothSurvive();
    void placeChangeFollowsReorderedNames();
    void namesEditorKeepsOtherDesksChanges();
    void placeOfRemovedPersonFails();
    void placeChangeAmongNamesakes_data();
    void placeChangeAmongNamesakes();
    void personsPastTheCountAreNeverDropped();
    void byteOrderMarkIsNamed();
    void leftoverReplaceIsNeverPutBack();
    void untouchedEntriesKeepTheirBytes();
    void unreadPersonFileIsNeverWrittenOver_data();
    void unreadPersonFileIsNeverWrittenOver();
    void personFileGoneForAMomentIsRiddenOut();
    void lastLineWithoutLineEnd_data();
    void lastLineWithoutLineEnd();
    void quotedFieldsSurviveAnotherPersonsChange_data();
    void quotedFieldsSurviveAnotherPersonsChange();
    void namesEditorEncodesOnlyItsOwnChanges();
    void refusedReplaceOverwritesInPlace();
    void symlinkedPersonFileRefused();
    void fileHeldOpenIsWrittenInPlace();
    void fileRefusedForAMomentIsReadAgain();
    void busyLockFailsAfterBoundedWait();
    void plainFormsUseTheProcessRecordAndFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_shared;
    std::unique_ptr<Desk> m_desk;
    FileResult m_result;
};

void TestBoardFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_shared = m_dir->filePath(QStringLiteral("shared"));
    QDir().mkpath(m_shared);
    m_desk = std::make_unique<Desk>(m_dir->filePath(QStringLiteral("desk")), m_shared);
}

void TestBoardFiles::cleanup()
{
    setAtomicReplaceRefusedForTesting(false);
}

void TestBoardFiles::savesEachFileByteForByte()
{
    BoardState &s = m_desk->state;
    const DeskPaths &d = m_desk->paths;
    s.dataFolder = QStringLiteral("\\\\server\\share\\風見\\");
    QVERIFY(saveDataFolder(s, d));
    QCOMPARE(readBytes(d.localFile("pathfile.dat")), fixture("pathfile.dat"));

    s.boardColumns = 12.5;
    s.paletteRows = 4;
    s.cellWidth = 1500;
    s.cellHeight = -3;
    s.labelFontSize = 11;
    s.userName = QStringLiteral("山田太郎");
    QVERIFY(saveSettings(s, d));
    QCOMPARE(readBytes(d.localFile("parametr.dat")), fixture("parametr.dat"));

    s.placeCount = 3;
    s.placeNames[0] = QStringLiteral("会議室");
    s.placeNames[1] = QStringLiteral("外出（直帰）");
    s.placeNames[2] = QStringLiteral("表示");
    s.placeNames[3] = QStringLiteral("never written");
    QVERIFY(savePlaces(s, d));
    QCOMPARE(readBytes(d.localFile("place.dat")), fixture("place.dat"));

    s.sourceCount = 2;
    s.sourceNames[0] = QStringLiteral("株式会社　風見");
    s.sourceNames[1] = QStringLiteral("ｶｻﾞﾐ商事");
    QVERIFY(saveSources(s, d));
    QCOMPARE(readBytes(d.localFile("denmoto.dat")), fixture("denmoto.dat"));

    s.dataFolder = m_shared + QLatin1Char('/');
    m_desk->setPersons({{QStringLiteral("山田太郎"), QStringLiteral("会議室")}, {QStringLiteral("鈴木花子"), QString()}});
    QVERIFY(savePersons(s, d, PersonsChange::whole()));
    QCOMPARE(readBytes(m_shared + "/person.dat"), fixture("person.dat"));
    QCOMPARE(QDir(m_shared).entryList(QDir::Files | QDir::Hidden), QStringList{"person.dat"});
}

void TestBoardFiles::loadsEachFile()
{
    const DeskPaths &d = m_desk->paths;
    for (const char *name : {"pathfile.dat", "parametr.dat", "place.dat", "denmoto.dat"})
        writeBytes(d.localFile(name), fixture(name));
    writeBytes(m_shared + "/person.dat", fixture("person.dat"));

    BoardState s;
    QVERIFY(loadDataFolder(s, d));
    QCOMPARE(s.dataFolder, QStringLiteral("\\\\server\\share\\風見\\"));
    QVERIFY(loadSettings(s, d));
    QCOMPARE(s.boardColumns, 12.5);
    QCOMPARE(s.paletteRows, qint16(4));
    QCOMPARE(s.cellWidth, 1500.0);
    QCOMPARE(s.cellHeight, qint16(-3));
    QCOMPARE(s.labelFontSize, qint16(11));
    QCOMPARE(s.userName, QStringLiteral("山田太郎"));
    QVERIFY(loadPlaces(s, d));
    QCOMPARE(s.placeCount, qint16(3));
    QCOMPARE(s.placeNames[2], QStringLiteral("表示"));
    QVERIFY(loadSources(s, d));
    QCOMPARE(s.sourceCount, qint16(2));
    QCOMPARE(s.sourceNames[1], QStringLiteral("ｶｻﾞﾐ商事"));

    s.dataFolder = m_shared + QLatin1Char('/');
    s.personFileMissing = 1;
    QVERIFY(loadPersons(s, d));
    QCOMPARE(s.personFileMissing, qint16(0));
    QCOMPARE(s.personCount, qint16(2));
    QCOMPARE(s.personNames[1], QStringLiteral("鈴木花子"));
    QCOMPARE(s.personPlaces[0], QStringLiteral("会議室"));
    QCOMPARE(s.personPlaces[1], QString());

    // A folder path holding a comma reads back only up to the comma.
    writeBytes(d.localFile("pathfile.dat"), "C:\\a,b\\\r\n");
    QVERIFY(loadDataFolder(s, d));
    QCOMPARE(s.dataFolder, QStringLiteral("C:\\a"));
}

void TestBoardFiles::missingLocalFilesGiveDefaults()
{
    BoardState s;
    s.dataFolder = QStringLiteral("kept\\");
    s.placeCount = 4;
    s.sourceCount = 2;
    s.userName = QStringLiteral("old");
    const DeskPaths &d = m_desk->paths;
    QVERIFY(loadDataFolder(s, d));
    QVERIFY(loadSettings(s, d));
    QVERIFY(loadPlaces(s, d));
    QVERIFY(loadSources(s, d));
    QCOMPARE(s.dataFolder, QStringLiteral("kept\\"));
    QCOMPARE(s.boardColumns, 10.0);
    QCOMPARE(s.paletteRows, qint16(5));
    QCOMPARE(s.cellWidth, 1200.0);
    QCOMPARE(s.cellHeight, qint16(300));
    QCOMPARE(s.labelFontSize, qint16(10));
    QCOMPARE(s.userName, QString());
    QCOMPARE(s.placeCount, qint16(0));
    QCOMPARE(s.sourceCount, qint16(0));
    QVERIFY(QDir(d.workDir).entryList(QDir::Files).isEmpty());

    // person.dat missing: a failure naming the file, and the refresh stops reloading it.
    s.dataFolder.clear();
    const FileResult r = loadPersons(s, d);
    QVERIFY(!r);
    QCOMPARE(r.path, d.localFile("person.dat"));
    QCOMPARE(s.personFileMissing, qint16(1));
}

void TestBoardFiles::emptyAndBlankPersons()
{
    Desk &desk = *m_desk;
    desk.setPersons({{QStringLiteral("山田"), QStringLiteral("a")}, {QStringLiteral("b"), QStringLiteral("b")}});
    desk.state.personCount = 0;
    QVERIFY(savePersons(desk.state, desk.paths, PersonsChange::whole()));
    QCOMPARE(readBytes(desk.personFile()), QByteArray::fromHex("2030200D0A"));
    QVERIFY(loadPersons(desk.state, desk.paths));
    QCOMPARE(desk.state.personCount, qint16(0));
    QCOMPARE(desk.state.personNames[0], QStringLiteral("山田"));

    // A single blank destination is written as one blank and comes back empty.
    desk.setPersons({{QStringLiteral("新人"), QStringLiteral(" ")}});
    QVERIFY(savePersons(desk.state, desk.paths, PersonsChange::whole()));
    QCOMPARE(readBytes(desk.personFile()), QByteArray(" 1 \r\n") + sjis(QStringLiteral("新人")) + "\r\n \r\n");
    QVERIFY(loadPersons(desk.state, desk.paths));
    QCOMPARE(desk.state.personPlaces[0], QString());

    // A full list of 101 persons round-trips.
    QList<QPair<QString, QString>> full;
    for (int i = 0; i < kListCapacity; ++i) full.append({QString::number(i), QStringLiteral("場所%1").arg(i)});
    desk.setPersons(full);
    QVERIFY(savePersons(desk.state, desk.paths, PersonsChange::whole()));
    BoardState other;
    other.dataFolder = desk.state.dataFolder;
    QVERIFY(loadPersons(other, desk.paths));
    QCOMPARE(other.personCount, qint16(101));
    QCOMPARE(other.personPlaces[100], QStringLiteral("場所100"));
}

void TestBoardFiles::malformedSettings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("values"); // the six fields after the load
    QTest::newRow("rows not a number") << QByteArray(" 12.5 \r\n abc \r\n 900 \r\n") << 2
                                       << QStringLiteral("12.5 5 1200 300 10 ''");
    QTest::newRow("height out of int16") << QByteArray(" 8 \r\n 4 \r\n 900 \r\n 40000 \r\n 12 \r\nname\r\n") << 4
                                         << QStringLiteral("8 4 900 300 10 ''");
    QTest::newRow("no name line") << QByteArray(" 8 \r\n 4 \r\n 900 \r\n 200 \r\n 12 \r\n") << 6
                                  << QStringLiteral("8 4 900 200 12 ''");
    QTest::newRow("empty file") << QByteArray() << 1 << QStringLiteral("10 5 1200 300 10 ''");
}

void TestBoardFiles::malformedSettings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, values);
    writeBytes(m_desk->paths.localFile("parametr.dat"), bytes);
    BoardState s;
    s.userName = QStringLiteral("before");
    const FileResult r = loadSettings(s, m_desk->paths);
    QVERIFY(!r);
    QCOMPARE(r.line, line);
    QCOMPARE(r.path, m_desk->paths.localFile("parametr.dat"));
    QVERIFY(r.message().contains(QStringLiteral("行目")));
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 '%6'")
                 .arg(numberText(s.boardColumns)).arg(s.paletteRows).arg(numberText(s.cellWidth))
                 .arg(s.cellHeight).arg(s.labelFontSize).arg(s.userName),
             values);
}

void TestBoardFiles::malformedLists_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("entries"); // entries 0 to 2 after the load; "old" was there before

    QByteArray long150 = " 150 \r\n";
    for (int i = 0; i < 120; ++i) long150 += QByteArray::number(i) + "\r\n";
    QByteArray persons150 = " 150 \r\n";
    for (int i = 0; i < 101; ++i) persons150 += QByteArray::number(i) + "\r\np\r\n";

    const QStringList old = {"old", "old", "old"};
    QTest::newRow("place short") << "place.dat" << QByteArray(" 3 \r\na\r\nb\r\n") << false << 4 << 2
                                 << QStringList{"a", "b", "old"};
    QTest::newRow("place count unreadable") << "place.dat" << QByteArray(" x \r\na\r\n") << false << 1 << 0 << old;
    QTest::newRow("place count negative") << "place.dat" << QByteArray("-1 \r\n") << false << 1 << 0 << old;
    QTest::newRow("place count above 101") << "place.dat" << long150 << false << 1 << 101
                                           << QStringList{"0", "1", "2"};
    QTest::newRow("place count zero") << "place.dat" << QByteArray(" 0 \r\n") << true << 0 << 0 << old;
    QTest::newRow("denmoto out of int16") << "denmoto.dat" << QByteArray(" 70000 \r\n") << false << 1 << 0 << old;
    QTest::newRow("denmoto ok") << "denmoto.dat" << QByteArray(" 2 \r\n a,b\r\n\"c\"d\r\n") << true << 0 << 2
                                << QStringList{"a", "b", "old"};
    QTest::newRow("person short") << "person.dat" << QByteArray(" 3 \r\nA\r\na\r\nB\r\nb\r\n") << false << 6 << 3
                                  << QStringList{"A", "B", "old"};
    QTest::newRow("person count unreadable") << "person.dat" << QByteArray("three\r\n") << false << 1 << -1 << old;
    QTest::newRow("person empty") << "person.dat" << QByteArray() << false << 1 << -1 << old;
    QTest::newRow("person count above 101") << "person.dat" << persons150 << false << 1 << 101
                                            << QStringList{"0", "1", "2"};
    QTest::newRow("person count negative") << "person.dat" << QByteArray("-2 \r\nA\r\n") << true << 0 << 0 << old;
}

void TestBoardFiles::malformedLists()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(int, line);
    QFETCH(int, count);
    QFETCH(QStringList, entries);
    BoardState &s = m_desk->state;
    const bool persons = file == QStringLiteral("person.dat");
    const QString path = persons ? m_desk->personFile() : m_desk->paths.localFile(file);
    writeBytes(path, bytes);
    TextList &list = persons ? s.personNames : file == QStringLiteral("place.dat") ? s.placeNames : s.sourceNames;
    qint16 &n = persons ? s.personCount : file == QStringLiteral("place.dat") ? s.placeCount : s.sourceCount;
    list.fill(QStringLiteral("old"));
    n = -1;

    const FileResult r = persons ? loadPersons(s, m_desk->paths)
                       : file == QStringLiteral("place.dat") ? loadPlaces(s, m_desk->paths)
                                                             : loadSources(s, m_desk->paths);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.line, line);
    if (!ok) {
        QCOMPARE(r.path, path);
        QVERIFY(!r.reason.isEmpty());
    }
    QCOMPARE(int(n), count);
    QCOMPARE(QStringList(list.begin(), list.begin() + 3), entries);
    if (persons) QCOMPARE(s.personFileMissing, qint16(ok ? 0 : 1));
}

void TestBoardFiles::failedWritesAreReported()
{
    // A working directory that does not exist: every local save fails and names its file.
    BoardState s;
    const DeskPaths gone{m_dir->filePath(QStringLiteral("no/such/desk"))};
    for (const FileResult &r : {saveDataFolder(s, gone), saveSettings(s, gone), savePlaces(s, gone), saveSources(s, gone)}) {
        QVERIFY(!r);
        QVERIFY(r.path.startsWith(gone.workDir));
        QVERIFY(!r.reason.isEmpty());
    }
    // An unreachable data folder: person.dat is not saved, and the reason says where.
    m_desk->setPersons({{QStringLiteral("A"), QStringLiteral("a")}});
    m_desk->state.dataFolder = QStringLiteral("\\\\nowhere\\share\\");
    const FileResult r = savePersons(m_desk->state, m_desk->paths, PersonsChange::place(0));
    QVERIFY(!r);
    QVERIFY(r.message().contains(QDir::toNativeSeparators(QStringLiteral("//nowhere/share"))));
    QCOMPARE(m_desk->state.personPlaces[0], QStringLiteral("a"));
}

void TestBoardFiles::unstorableCharacterWritesNothing()
{
    Desk &desk = *m_desk;
    writeBytes(desk.personFile(), fixture("person.dat"));
    QVERIFY(loadPersons(desk.state, desk.paths));
    desk.state.personPlaces[1] = QStringLiteral("休み😀");
    const FileResult r = savePersons(desk.state, desk.paths, PersonsChange::place(1));
    QVERIFY(!r);
    QVERIFY(r.reason.contains(QStringLiteral("U+1F600")));
    QCOMPARE(readBytes(desk.personFile()), fixture("person.dat"));
    QCOMPARE(desk.state.personPlaces[1], QStringLiteral("休み😀"));

    desk.state.placeCount = 1;
    desk.state.placeNames[0] = QStringLiteral("😀");
    QVERIFY(!savePlaces(desk.state, desk.paths));
    QVERIFY(!QFile::exists(desk.paths.localFile("place.dat")));
}

void TestBoardFiles::twoDesksChangingDifferentPersonsBothSurvive()
{
    Desk a(m_dir->filePath("a"), m_shared), b(m_dir->filePath("b"), m_shared);
    a.setPersons({{"A", "in"}, {"B", "in"}, {"C", "in"}});
    QVERIFY(savePersons(a.state, a.paths, PersonsChange::whole()));
    QVERIFY(loadPersons(b.state, b.paths));

    // Both change a different person before either has seen the other's change.
    a.state.personPlaces[0] = QStringLiteral("会議");
    QVERIFY(savePersons(a.state, a.paths, PersonsChange::place(0)));
    b.state.personPlaces[2] = QStringLiteral("外出");
    QVERIFY(savePersons(b.state, b.paths, PersonsChange::place(2)));

    QCOMPARE(readBytes(a.personFile()),
             personDat({{"A", QStringLiteral("会議")}, {"B", "in"}, {"C", QStringLiteral("外出")}}));
}

void TestBoardFiles::placeChangeFollowsReorderedNames()
{
    Desk a(m_dir->filePath("a"), m_shared), editor(m_dir->filePath("e"), m_shared);
    a.setPersons({{"A", "a"}, {"B", "b"}, {"C", "c"}});
    QVERIFY(savePersons(a.state, a.paths, PersonsChange::whole()));
    editor.setPersons({{"C", "c"}, {"A", "a"}, {"B", "b"}});
    QVERIFY(savePersons(editor.state, editor.paths, PersonsChange::names({"A", "B", "C"}, {"a", "b", "c"})));

    a.state.personPlaces[0] = QStringLiteral("帰宅"); // A, at index 0 on this desk, now 1 in the file
    QVERIFY(savePersons(a.state, a.paths, PersonsChange::place(0)));
    QCOMPARE(readBytes(a.personFile()), personDat({{"C", "c"}, {"A", QStringLiteral("帰宅")}, {"B", "b"}}));
}

void TestBoardFiles::namesEditorKeepsOtherDesksChanges()
{
    Desk board(m_dir->filePath("a"), m_shared), editor(m_dir->filePath("e"), m_shared);
    board.setPersons({{"A", "a"}, {"B", "b"}, {"C", "c"}});
    QVERIFY(savePersons(board.state, board.paths, PersonsChange::whole()));
    QVERIFY(loadPersons(editor.state, editor.paths));
    const QStringList openedNames = {"A", "B", "C"}, openedPlaces = {"a", "b", "c"};

    // While the editor is open another desk moves B; the editor removes C, adds D and changes A.
    board.state.personPlaces[1] = QStringLiteral("出張");
    QVERIFY(savePersons(board.state, board.paths, PersonsChange::place(1)));
    editor.setPersons({{"D", " "}, {"A", "a2"}, {"B", "b"}});
    QVERIFY(savePersons(editor.state, editor.paths, PersonsChange::names(openedNames, openedPlaces)));
    QCOMPARE(readBytes(board.personFile()), personDat({{"D", " "}, {"A", "a2"}, {"B", QStringLiteral("出張")}}));
}

void TestBoardFiles::placeOfRemovedPersonFails()
{
    Desk a(m_dir->filePath("a"), m_shared);
    a.setPersons({{"A", "a"}, {"B", "b"}});
    writeBytes(a.personFile(), personDat({{"A", "a"}}));
    a.state.personPlaces[1] = QStringLiteral("x");
    const FileResult r = savePersons(a.state, a.paths, PersonsChange::place(1));
    QVERIFY(!r);
    QVERIFY(r.reason.contains(QStringLiteral("「B」")));
    QCOMPARE(readBytes(a.personFile()), personDat({{"A", "a"}}));
}

// Two persons share a name: a destination saved while the file still lists everyone as this desk
// shows them lands on the person at that place; once the namesakes were moved or changed on
// another desk, the save is refused with a message naming them, and nothing is written.
void TestBoardFiles::placeChangeAmongNamesakes_data()
{
    QTest::addColumn<QByteArray>("fileNow");
    QTest::addColumn<QByteArray>("expected"); // empty: refused, the file stays as it is
    const QList<Person> read = {{"A", "x"}, {"B", "y"}, {"A", "z"}};
    QTest::newRow("as shown") << personDat(read) << personDat({{"A", "x"}, {"B", "y"}, {"A", "new"}});
    QTest::newRow("namesakes swapped") << personDat({{"A", "z"}, {"B", "y"}, {"A", "x"}}) << QByteArray();
    QTest::newRow("person moved up") << personDat({{"A", "x"}, {"A", "z"}, {"B", "y"}}) << QByteArray();
    QTest::newRow("other namesake changed") << personDat({{"A", "w"}, {"B", "y"}, {"A", "z"}}) << QByteArray();
    QTest::newRow("someone else's destination changed")
        << personDat({{"A", "x"}, {"B", "w"}, {"A", "z"}}) << personDat({{"A", "x"}, {"B", "w"}, {"A", "new"}});
}

void TestBoardFiles::placeChangeAmongNamesakes()
{
    QFETCH(QByteArray, fileNow);
    QFETCH(QByteArray, expected);
    Desk a(m_dir->filePath("a"), m_shared);
    a.setPersons({{"A", "x"}, {"B", "y"}, {"A", "z"}});
    writeBytes(a.personFile(), fileNow);
    a.state.personPlaces[2] = QStringLiteral("new");
    const FileResult r = savePersons(a.state, a.paths, PersonsChange::place(2));
    if (expected.isEmpty()) {
        QVERIFY(!r);
        QVERIFY2(r.reason.contains(QStringLiteral("同じ名前")) && r.reason.contains(QStringLiteral("「A」")), qPrintable(r.reason));
        QCOMPARE(readBytes(a.personFile()), fileNow);
    } else {
        QVERIFY2(r, qPrintable(r.reason));
        QCOMPARE(readBytes(a.personFile()), expected);
    }
}

// A person.dat that holds more persons than its count says (one added by hand) is never saved
// over, which would drop them: every kind of save refuses and says why.
void TestBoardFiles::personsPastTheCountAreNeverDropped()
{
    Desk a(m_dir->filePath("a"), m_shared);
    const QByteArray file = personDat({{"A", "a"}, {"B", "b"}}) + lines({"C", "c"});
    writeBytes(a.personFile(), file);
    QVERIFY(loadPersons(a.state, a.paths));
    QCOMPARE(a.state.personCount, qint16(2));
    a.state.personPlaces[0] = QStringLiteral("x");
    for (const PersonsChange &change : {PersonsChange::place(0), PersonsChange::names({"A", "B"}, {"a", "b"})}) {
        const FileResult r = savePersons(a.state, a.paths, change);
        QVERIFY(!r);
        QVERIFY2(r.reason.contains(QStringLiteral("人数（2 人）")) && r.reason.contains(QStringLiteral("2 行")), qPrintable(r.reason));
        QCOMPARE(readBytes(a.personFile()), file);
    }
    // Blank lines after the last person are no persons.
    writeBytes(a.personFile(), personDat({{"A", "a"}, {"B", "b"}}) + "\r\n  \r\n");
    QVERIFY(savePersons(a.state, a.paths, PersonsChange::place(0)));
}

void TestBoardFiles::byteOrderMarkIsNamed()
{
    writeBytes(m_desk->personFile(), "\xEF\xBB\xBF" + personDat({{"A", "a"}}));
    const FileResult r = loadPersons(m_desk->state, m_desk->paths);
    QVERIFY(!r);
    QCOMPARE(r.line, 1);
    QVERIFY2(r.reason.contains(QStringLiteral("バイト順マーク（BOM）")) && !r.reason.contains(QChar(0xFFFD)), qPrintable(r.reason));
}

// The temporary file of a replace that never finished (its desk died) is never put in
// person.dat's place: a missing person.dat stays missing and a save names the file left over;
// with person.dat there, the next save deletes it.
void TestBoardFiles::leftoverReplaceIsNeverPutBack()
{
    Desk a(m_dir->filePath("a"), m_shared);
    const QString left = a.personFile() + QStringLiteral(".0badf00d.tmp");
    writeBytes(left, personDat({{"A", "old"}}));
    QVERIFY(!loadPersons(a.state, a.paths));
    QCOMPARE(readBytes(a.personFile()), kMissing);
    a.setPersons({{"A", "new"}});
    const FileResult r = savePersons(a.state, a.paths, PersonsChange::place(0));
    QVERIFY(!r);
    QVERIFY2(r.reason.contains(QDir::toNativeSeparators(left)), qPrintable(r.reason));
    QCOMPARE(readBytes(a.personFile()), kMissing);

    writeBytes(a.personFile(), personDat({{"A", "a"}}));
    QVERIFY(savePersons(a.state, a.paths, PersonsChange::place(0)));
    QCOMPARE(readBytes(a.personFile()), personDat({{"A", "new"}}));
    QCOMPARE(QDir(m_shared).entryList(QDir::Files), QStringList({"person.dat"}));
}

void TestBoardFiles::untouchedEntriesKeepTheirBytes()
{
    // Another desk's entry holding bytes that do not decode cleanly is written back as stored,
    // and does not stop this desk's change.
    Desk a(m_dir->filePath("a"), m_shared);
    const QByteArray odd = QByteArray::fromHex("41 95");
    writeBytes(a.personFile(), " 2 \r\n" + odd + "\r\n" + odd + "\r\nB\r\nb\r\n");
    QVERIFY(loadPersons(a.state, a.paths));
    a.state.personPlaces[1] = QStringLiteral("c");
    QVERIFY(savePersons(a.state, a.paths, PersonsChange::place(1)));
    QCOMPARE(readBytes(a.personFile()), " 2 \r\n" + odd + "\r\n" + odd + "\r\nB\r\nc\r\n");
}

void TestBoardFiles::quotedFieldsSurviveAnotherPersonsChange_data()
{
    // person.dat written by another program or by hand; this desk then changes Z's destination.
    QTest::addColumn<QByteArray>("others");   // the lines before Z's, kept byte for byte
    QTest::addColumn<QStringList>("persons"); // name, destination, ... as every desk reads them
    QTest::newRow("name with a comma") << QByteArray("\"a,b\"\r\n鈴木\r\n") << QStringList{"a,b", "鈴木"};
    QTest::newRow("quote then more text") << QByteArray("A\r\n\"VIP\" 来訪中\r\n") << QStringList{"A", "VIP"};
    QTest::newRow("line break inside quotes") << QByteArray("\"x\r\ny\"\r\nb\r\n") << QStringList{"x\r\ny", "b"};
    QTest::newRow("leading blanks") << QByteArray("   A\r\n  a\r\n") << QStringList{"A", "a"};
    QTest::newRow("quote never closed") << QByteArray("\"A\r\na\r\n") << QStringList{"A", "a"};
}

void TestBoardFiles::quotedFieldsSurviveAnotherPersonsChange()
{
    QFETCH(QByteArray, others);
    QFETCH(QStringList, persons);
    others = sjis(QString::fromUtf8(others));
    Desk a(m_dir->filePath("a"), m_shared), b(m_dir->filePath("b"), m_shared);
    writeBytes(a.personFile(), " 2 \r\n" + others + "Z\r\nz\r\n");
    QVERIFY(loadPersons(a.state, a.paths));
    a.state.personPlaces[1] = QStringLiteral("z2");
    QVERIFY(savePersons(a.state, a.paths, PersonsChange::place(1)));
    QCOMPARE(readBytes(a.personFile()), " 2 \r\n" + others + "Z\r\nz2\r\n");
    QVERIFY(loadPersons(b.state, b.paths));
    QCOMPARE(b.state.personCount, qint16(2));
    QCOMPARE(QStringList({b.state.personNames[0], b.state.personPlaces[0]}), persons);
    QCOMPARE(b.state.personNames[1], QStringLiteral("Z"));
}

void TestBoardFiles::namesEditorEncodesOnlyItsOwnChanges()
{
    // Bytes that are no code page 932 text (41 95: a lead byte without its trail) in a name and in
    // a destination, and a quoted name, all untouched by the editor: the editor renames another
    // person and adds one, and the save keeps every untouched line exactly.
    Desk editor(m_dir->filePath("e"), m_shared);
    const QByteArray odd = QByteArray::fromHex("4195");
    writeBytes(editor.personFile(), " 3 \r\n" + odd + "\r\nx\r\n\"a,b\"\r\n" + odd + "\r\nC\r\nc\r\n");
    QVERIFY(loadPersons(editor.state, editor.paths));
    const QStringList openedNames{editor.state.personNames[0], "a,b", "C"};
    const QStringList openedPlaces{"x", editor.state.personPlaces[1], "c"};
    // The list box now: N (added at the top), the two untouched persons, C renamed to C2.
    editor.setPersons({{"N", " "}, {openedNames[0], "x"}, {"a,b", openedPlaces[1]}, {"C2", "c"}});
    const FileResult saved =
        savePersons(editor.state, editor.paths, PersonsChange::names(openedNames, openedPlaces, {-1, 0, 1, 2}));
    QVERIFY2(saved, qPrintable(saved.message()));
    QCOMPARE(readBytes(editor.personFile()),
             " 4 \r\nN\r\n \r\n" + odd + "\r\nx\r\n\"a,b\"\r\n" + odd + "\r\nC2\r\nc\r\n");
}

void TestBoardFiles::unreadPersonFileIsNeverWrittenOver_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("namesEditor");
    QTest::addColumn<bool>("written");
    const QByteArray missing = kMissing;
    QTest::newRow("missing, a destination") << missing << false << false;
    QTest::newRow("missing, the names editor") << missing << true << true;
    QTest::newRow("count unreadable, a destination") << QByteArray("garbage\r\n") << false << false;
    // Another desk's slow rewrite, or a file cut short: B's newer destination is in it.
    QTest::newRow("ends before its count, a destination") << personDat({{"A", "a"}, {"B", "other desk"}}).replace(" 2 ", " 3 ") << false << false;
}

// A save re-reads person.dat under the lock and applies its change to what it read. When that
// read fails, writing this desk's list would lose every other desk's change since this desk last
// read the file: the save is refused and says why. Only the names editor, whose list is the
// whole list, creates a person.dat that is not there.
void TestBoardFiles::unreadPersonFileIsNeverWrittenOver()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, namesEditor);
    QFETCH(bool, written);
    setShortReadPauseForTesting(0);
    setRideOutPauseForTesting(0);
    Desk a(m_dir->filePath("a"), m_shared);
    a.setPersons({{"A", "z"}, {"B", "b"}});
    if (before != kMissing) writeBytes(a.personFile(), before);
    const FileResult r = namesEditor ? savePersons(a.state, a.paths, PersonsChange::names({"A", "B"}, {"a", "b"}))
                                     : savePersons(a.state, a.paths, PersonsChange::place(0));
    setShortReadPauseForTesting(-1);
    setRideOutPauseForTesting(-1);
    QCOMPARE(r.ok, written);
    QCOMPARE(readBytes(a.personFile()), written ? personDat({{"A", "z"}, {"B", "b"}}) : before);
    if (!written) QVERIFY2(r.reason.contains(QStringLiteral("person.dat")), qPrintable(r.reason));
}

// A person.dat that another desk replaces by deleting it and renaming the new one in (as some
// shares do) is missing for a moment: a desk that read it a moment ago reads it again for up to a
// second before it calls it missing. A desk that already knows it missing asks once.
void TestBoardFiles::personFileGoneForAMomentIsRiddenOut()
{
    Desk a(m_dir->filePath("a"), m_shared);
    const QByteArray persons = personDat({{"A", "a"}});
    writeBytes(a.personFile(), persons);
    QVERIFY(loadPersons(a.state, a.paths));
    const QString away = a.personFile() + QStringLiteral(".away");
    QVERIFY(QFile::rename(a.personFile(), away));
    QTimer::singleShot(300, [&] { QFile::rename(away, a.personFile()); });
    std::unique_ptr<QThread> reader(QThread::create([&] { m_result = loadPersons(a.state, a.paths); }));
    reader->start();
    QTRY_VERIFY(reader->isFinished());
    QVERIFY2(m_result, qPrintable(m_result.message()));
    QCOMPARE(a.state.personFileMissing, qint16(0));

    QVERIFY(QFile::remove(a.personFile()));
    QElapsedTimer clock;
    clock.start();
    const FileResult gone = loadPersons(a.state, a.paths);
    QCOMPARE(gone.fault, FileFault::Missing);
    QCOMPARE(a.state.personFileMissing, qint16(1));
    QVERIFY(clock.elapsed() >= 900);
    clock.restart();
    QVERIFY(!loadPersons(a.state, a.paths));
    QVERIFY(clock.elapsed() < 500);
}

void TestBoardFiles::lastLineWithoutLineEnd_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("taken");
    // Edited by hand and saved without the last line end: read as it stands once it stays so.
    QTest::newRow("whole character") << sjis(QStringLiteral("外出")) << true;
    // Stopped between the two bytes of 出: a writer held up mid-character, however long it stays.
    QTest::newRow("half a character") << sjis(QStringLiteral("外出")).chopped(1) << false;
}

// A person.dat whose last line has no line end may be one another program is still writing. The
// last destination is taken only when the file has stayed the same and does not stop inside a
// double-byte character; otherwise it is not shown cut.
void TestBoardFiles::lastLineWithoutLineEnd()
{
    QFETCH(QByteArray, tail);
    QFETCH(bool, taken);
    setShortReadPauseForTesting(0);
    Desk a(m_dir->filePath("a"), m_shared);
    writeBytes(a.personFile(), personDat({{"A", "a"}}).replace(" 1 ", " 2 ") + sjis(QStringLiteral("B")) + "\r\n" + tail);
    const FileResult r = loadPersons(a.state, a.paths);
    setShortReadPauseForTesting(-1);
    QCOMPARE(r.ok, taken);
    QCOMPARE(a.state.personPlaces[0], QStringLiteral("a"));
    if (taken) QCOMPARE(a.state.personPlaces[1], QStringLiteral("外出"));
    else QVERIFY2(!a.state.personPlaces[1].contains(QChar(0xFFFD)), qPrintable(a.state.personPlaces[1]));
}

void TestBoardFiles::refusedReplaceOverwritesInPlace()
{
    Desk a(m_dir->filePath("a"), m_shared);
    writeBytes(a.personFile(), personDat({{"A", "a long destination to shrink"}, {"B", "b"}}));
    // The file's identity shows whether it was overwritten where it stands.
    const FileStamp before = FileStamp::of(a.personFile());
    QVERIFY(loadPersons(a.state, a.paths));
    a.state.personPlaces[0] = QStringLiteral("a");
    setAtomicReplaceRefusedForTesting(true);
    QVERIFY(savePersons(a.state, a.paths, PersonsChange::place(0)));
    QVERIFY(FileStamp::of(a.personFile()).sameFile(before));
    QCOMPARE(readBytes(a.personFile()), personDat({{"A", "a"}, {"B", "b"}}));
    QCOMPARE(QDir(m_shared).entryList(QDir::Files | QDir::Hidden), QStringList{"person.dat"});
}

// Windows does not replace a file that another program holds open (here: a reader that keeps
// it open longer than the replace is tried again). The save then writes the file where it stands.
void TestBoardFiles::fileHeldOpenIsWrittenInPlace()
{
#ifndef Q_OS_WIN
    QSKIP("Only Windows refuses to replace a file that a program holds open");
#else
    Desk a(m_dir->filePath("a"), m_shared);
    writeBytes(a.personFile(), personDat({{"A", "a"}, {"B", "b"}}));
    QVERIFY(loadPersons(a.state, a.paths));
    QFile holder(a.personFile());
    QVERIFY(holder.open(QIODevice::ReadOnly));
    a.state.personPlaces[1] = QStringLiteral("外出");
    const FileResult r = savePersons(a.state, a.paths, PersonsChange::place(1));
    QVERIFY2(r, qPrintable(r.message()));
    holder.close();
    QCOMPARE(readBytes(a.personFile()), personDat({{"A", "a"}, {"B", "外出"}}));
    QCOMPARE(QDir(m_shared).entryList(QDir::Files | QDir::Hidden), QStringList{"person.dat"});
#endif
}

// A file that is there but that another program holds without sharing for a moment is read
// once it lets go, and never taken for missing.
void TestBoardFiles::fileRefusedForAMomentIsReadAgain()
{
#ifndef Q_OS_WIN
    QSKIP("Only Windows lets a program hold a file so that nobody else can open it");
#else
    Desk a(m_dir->filePath("a"), m_shared);
    writeBytes(a.personFile(), personDat({{"A", "a"}, {"B", "b"}}));
    const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(a.personFile()).utf16()),
                                    GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    QFile refused(a.personFile());
    QVERIFY(!refused.open(QIODevice::ReadOnly)); // a sharing violation while it is held
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CloseHandle(held);
    });
    const FileResult r = loadPersons(a.state, a.paths);
    release.join();
    QVERIFY2(r, qPrintable(r.message()));
    QCOMPARE(a.state.personCount, qint16(2));
    QCOMPARE(a.state.personPlaces[1], QStringLiteral("b"));
#endif
}

void TestBoardFiles::symlinkedPersonFileRefused()
{
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut (.lnk) on Windows, not a symbolic link");
#endif
    Desk a(m_dir->filePath("a"), m_shared);
    const QString outside = m_dir->filePath("outside.dat");
    writeBytes(outside, personDat({{"A", "a"}}));
    QVERIFY(QFile::link(outside, a.personFile()));
    QVERIFY(loadPersons(a.state, a.paths));
    a.state.personPlaces[0] = QStringLiteral("x");
    const FileResult r = savePersons(a.state, a.paths, PersonsChange::place(0));
    QVERIFY(!r);
    QCOMPARE(readBytes(outside), personDat({{"A", "a"}}));
    QVERIFY(QFileInfo(a.personFile()).isSymLink());
}

void TestBoardFiles::busyLockFailsAfterBoundedWait()
{
    Desk a(m_dir->filePath("a"), m_shared);
    writeBytes(a.personFile(), personDat({{"A", "a"}}));
    QVERIFY(loadPersons(a.state, a.paths));
    SharedFileLock other(a.personFile());
    QVERIFY(other.locked());
    setLockTimesForTesting(60000, 300);
    a.state.personPlaces[0] = QStringLiteral("x");
    const FileResult r = savePersons(a.state, a.paths, PersonsChange::place(0));
    setLockTimesForTesting(-1, -1);
    QVERIFY(!r);
    QCOMPARE(r.fault, FileFault::Busy);
    QVERIFY2(r.reason.contains(other.lockPath()), qPrintable(r.reason));
    QCOMPARE(readBytes(a.personFile()), personDat({{"A", "a"}}));
}

void TestBoardFiles::plainFormsUseTheProcessRecordAndFolder()
{
    setProcessDesk(m_desk->paths);
    kz::boardState().userName = QStringLiteral("受付");
    kz::boardState().placeCount = 1;
    kz::boardState().placeNames[0] = QStringLiteral("会議室");
    const bool saved = saveSettings() && savePlaces();
    kz::boardState() = BoardState();
    const bool loaded = loadSettings() && loadPlaces();
    QVERIFY(saved && loaded);
    QCOMPARE(processDesk().workDir, m_desk->paths.workDir);
    QCOMPARE(kz::boardState().userName, QStringLiteral("受付"));
    QCOMPARE(kz::boardState().placeNames[0], QStringLiteral("会議室"));
}

QTEST_GUILESS_MAIN(TestBoardFiles)
#include "tst_board_files.moc"
