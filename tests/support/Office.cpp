/*
 * Builds an office around this process's desk. On a file share it makes a fresh per-process folder
 * there and, with a second mount, a path to that same folder through it. Otherwise the office
 * stays on the desk's own "share". The destructor removes a share folder. ctl runs one
 * kazamiban-ctl process to its end and collects its output. rounds reads the torture count from
 * the environment.
 */
#include "support/Office.h"

#include <QCoreApplication>
#include <QDir>

namespace kztest {

namespace {

// The shared folder of this process's office: a fresh folder on the file share when the tests run
// on one, else none (the desk's own "share").
QString officeFolder()
{
    if (!onShare()) return {};
    // The process id in the name keeps test processes running at the same time on one share apart.
    const QString name = QStringLiteral("kazamiban-test-%1").arg(QCoreApplication::applicationPid());
    // mkdir's result is not checked; a folder already there is used as is.
    QDir(shareMount(0)).mkdir(name);
    return QDir(shareMount(0)).filePath(name) + QLatin1Char('/');
}

} // namespace

QString shareMount(int n)
{
    const QString first = qEnvironmentVariable("KAZAMIBAN_SHARE_DIR");
    const QString second = qEnvironmentVariable("KAZAMIBAN_SHARE_DIR2");
    // n == 0 always takes the first mount; any other n takes the second, or the first when the
    // second is not set.
    return n == 0 || second.isEmpty() ? first : second;
}

Office::Office(const QString &userName) : Desk(officeFolder()), share(shared(QString()))
{
    // Off a share, or with no second mount set, share2 ends up naming the same folder as share.
    share2 = onShare() ? QDir(shareMount(1)).filePath(QDir(share).dirName()) + QLatin1Char('/') : share;
    writeLocalFiles({QStringLiteral("会議")}, {}, userName);
}

Office::~Office()
{
    // A local shared folder goes with the desk's temporary folder; only a share folder is removed
    // here.
    if (onShare()) QDir(share).removeRecursively();
}

void Office::clearShare() const
{
    QDir d(share);
    // Only files are removed, so subfolders and a mount point in the folder stay.
    for (const QString &name : d.entryList(QDir::Files | QDir::Hidden | QDir::System)) d.remove(name);
}

QStringList Office::leftBehind() const
{
    QStringList names = QDir(share).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeIf([](const QString &n) { return n == QStringLiteral("person.dat") || n.endsWith(QStringLiteral(".mem")); });
    return names;
}

std::unique_ptr<QTemporaryDir> Office::otherDesk(const QString &userName, int n) const
{
    // Odd n takes the second mount, even n the first.
    return Desk::otherDesk(userName, n % 2 ? share2 : share);
}

CtlRun ctl(const QString &workDir, const QStringList &args, int ms)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(KAZAMIBAN_CTL), args);
    CtlRun r;
    // After a timeout the process is killed and reaped; exitCode stays -1.
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("kazamiban-ctl did not finish");
        return r;
    }
    // A crash counts as exit code -1, never as its raw code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

int rounds(int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KAZAMIBAN_TORTURE_ROUNDS", &ok);
    // A missing, non-numeric, zero or negative value gives the fallback.
    return ok && n > 0 ? n : fallback;
}

} // namespace kztest
