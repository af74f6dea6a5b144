// What the host's file system and process table say, through the one interface the board uses:
// the identity of a file across writes and replaces, links, flushing, and whether a process runs.
#include "board/FileStamp.h"
#include "board/HostFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kz;

namespace {

// Test helper that writes the bytes either by replacing the file or in place. With replace,
// QSaveFile writes a new file and renames it over the name on commit, so the name then points to a
// different file; without it, the same file is overwritten from its start. A failing QVERIFY here
// returns only from this helper, though the failure is still recorded.
void write(const QString &path, const QByteArray &bytes, bool replace)
{
    if (replace) {
        QSaveFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        QVERIFY(f.commit());
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // ReadWrite does not truncate, so 600 bytes written over a 300-byte file leave a 600-byte
        // file; a shorter write would leave the old tail behind.
        QCOMPARE(f.write(bytes), bytes.size());
    }
}

} // namespace

class TestHostFiles : public QObject {
    Q_OBJECT
private slots:
    void identityFollowsTheFileNotTheName_data();
    void identityFollowsTheFileNotTheName();
    void missingFile();
    void links();
    void flushesAnOpenFile();
    void processLiveness();
    void nameHeldWhileRunning();
    void holdNameAsChild();
};

void TestHostFiles::identityFollowsTheFileNotTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("sameFile");
    // Only an in-place write keeps the stamp's file identity; a rename gives a new identity under
    // the same name.
    QTest::newRow("overwritten in place") << QStringLiteral("person.dat") << false << true;
    QTest::newRow("replaced by a rename") << QStringLiteral("person.dat") << true << false;
    // A name outside any single-byte code page: stamped from the UTF-16 path, never "missing".
    QTest::newRow("japanese name, appended") << QStringLiteral("山田.mem") << false << true;
    QTest::newRow("japanese name, replaced") << QStringLiteral("髙橋.mem") << true << false;
}

void TestHostFiles::identityFollowsTheFileNotTheName()
{
    QFETCH(QString, name);
    QFETCH(bool, replace);
    QFETCH(bool, sameFile);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // The first write always goes through the replace branch, because the ReadWrite branch expects
    // to write over a file that already exists.
    write(path, QByteArray(300, 'a'), true);
    const HostPath host(path);
    const FileStamp before = FileStamp::of(host);
    QVERIFY(before.exists);
    QCOMPARE(before.size, 300);
    // The modification time is in nanoseconds: 60'000'000'000 ns is 60 s either side of now.
    QVERIFY(qAbs(before.modifiedNs - nowNs()) < 60'000'000'000LL);

    write(path, QByteArray(600, 'b'), replace);
    const FileStamp after = FileStamp::of(host);
    QCOMPARE(after.size, 600);
    QCOMPARE(after.sameFile(before), sameFile);
    // Stamping by the plain QString path must give the same stamp as stamping by the HostPath.
    QCOMPARE(FileStamp::of(path), after);
}

void TestHostFiles::missingFile()
{
    QTemporaryDir dir;
    // A missing file, a missing folder and an empty path each give a stamp with exists false
    // rather than a failure.
    QVERIFY(!FileStamp::of(dir.filePath(QStringLiteral("person.dat"))).exists);
    QVERIFY(!FileStamp::of(dir.filePath(QStringLiteral("no/such/folder/person.dat"))).exists);
    QVERIFY(!FileStamp::of(QString()).exists);
    QVERIFY(!isLink(dir.filePath(QStringLiteral("person.dat"))));
}

void TestHostFiles::links()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere.dat"));
    write(target, "x", true);
    QVERIFY(!isLink(target));
    // A directory is not a link.
    QVERIFY(!isLink(dir.path()));
#ifdef Q_OS_WIN
    QSKIP("Making a symbolic link or junction needs rights a Windows desk does not have (QFile::link makes a "
          "shortcut, an ordinary file)");
#else
    const QString link = dir.filePath(QStringLiteral("person.dat"));
    QVERIFY(QFile::link(target, link));
    QVERIFY(isLink(link));
    QVERIFY(QFile::remove(target));
    QVERIFY(isLink(link)); // dangling, still a link
#endif
}

void TestHostFiles::flushesAnOpenFile()
{
    QTemporaryDir dir;
    // Buffered and unbuffered handles both go through flushToStorage, with 300 bytes written
    // before each flush.
    for (const QIODevice::OpenMode mode : {QIODevice::OpenMode(QIODevice::ReadWrite), QIODevice::ReadWrite | QIODevice::Unbuffered}) {
        QFile f(dir.filePath(QStringLiteral("山田.mem")));
        QVERIFY(f.open(mode));
        QVERIFY(f.write(QByteArray(300, ' ')) == 300);
        QVERIFY(flushToStorage(f));
    }
}

void TestHostFiles::processLiveness()
{
    QVERIFY(processAlive(currentProcessId()));
    QCOMPARE(currentProcessId(), QCoreApplication::applicationPid());
    // Pid 0 and negative pids never count as running.
    QVERIFY(!processAlive(0));
    QVERIFY(!processAlive(-5));

    // A process that ran and ended: this test program listing its functions.
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    QVERIFY(p.waitForStarted());
    const qint64 pid = p.processId();
    // The child may already have ended before this check, so either answer is accepted.
    QVERIFY(processAlive(pid) || p.state() == QProcess::NotRunning);
    QVERIFY(p.waitForFinished());
    // QTRY retries, because the ended process may not show as gone at once.
    QTRY_VERIFY(!processAlive(pid));
}

// A name another process holds is refused; when that process has ended, the name is free.
void TestHostFiles::nameHeldWhileRunning()
{
    QTemporaryDir dir;
    // The pid in the name keeps test runs going at the same time from holding each other's name.
    const QString name = QStringLiteral("kazamiban-test-%1").arg(currentProcessId());
    const QString marker = dir.filePath(QStringLiteral("held"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAZAMIBAN_HOLD_NAME"), name);
    env.insert(QStringLiteral("KAZAMIBAN_HOLD_MARKER"), marker);
    child.setProcessEnvironment(env);
    // The child runs only holdNameAsChild, and gets the name and the marker path through its
    // environment.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("holdNameAsChild")});
    QVERIFY(child.waitForStarted());
    // The child creates the marker only after it holds the name, so the refusal below cannot come
    // before the hold.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    QVERIFY(!holdNameWhileRunning(name));
#ifdef Q_OS_WIN
    QSKIP("Under Wine a test program's end is not reliable enough to time the release (see scripts/wine-run.sh)");
#endif
    QVERIFY(child.waitForFinished(30000));
    // The child never lets go of the name itself, so the name comes free only through the child's
    // end; it is retried for up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(holdNameWhileRunning(name), 20000);
}

// The other process of nameHeldWhileRunning: holds the name, says so, and ends a little later
// without letting go of the name itself.
void TestHostFiles::holdNameAsChild()
{
    const QString name = qEnvironmentVariable("KAZAMIBAN_HOLD_NAME");
    // In an ordinary run of the suite no name is set and this slot skips.
    if (name.isEmpty()) QSKIP("Run by nameHeldWhileRunning only");
    QVERIFY(holdNameWhileRunning(name));
    QFile marker(qEnvironmentVariable("KAZAMIBAN_HOLD_MARKER"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    // The two seconds keep the name held while the parent checks the refusal.
    QTest::qWait(2000);
}

QTEST_GUILESS_MAIN(TestHostFiles)
#include "tst_host_files.moc"
