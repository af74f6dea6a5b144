#pragma once
// An office for the robustness tests: this process is one desk (its working directory a temporary
// folder with the four local files) and the shared folder "share" beside them; other desks are
// kazamiban-ctl processes, each with a working directory of its own pointing at the same folder.

#include "FileWork.h"
#include "board/Cp932.h"
#include "board/MemoFile.h"
#include "mainwindow/Form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace office {

inline QByteArray lines(const QStringList &items)
{
    QByteArray out;
    for (const QString &item : items) out += kz::cp932::encode(item).bytes + "\r\n";
    return out;
}

inline QString integer(int v) { return (v < 0 ? QString() : QStringLiteral(" ")) + QString::number(v) + QLatin1Char(' '); }

// person.dat for these names and destinations, as the board writes it.
inline QByteArray personDat(const QStringList &names, const QStringList &places)
{
    QStringList items{integer(int(names.size()))};
    for (int i = 0; i < names.size(); ++i) items << names[i] << places.value(i);
    return lines(items);
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The share the tests run on, when not the local disk: KAZAMIBAN_SHARE_DIR names a folder on a
// file share, KAZAMIBAN_SHARE_DIR2 (optional) the same folder through a second mount, a second
// session with the server, as a second computer has.
inline QString shareMount(int n)
{
    const QString first = qEnvironmentVariable("KAZAMIBAN_SHARE_DIR");
    const QString second = qEnvironmentVariable("KAZAMIBAN_SHARE_DIR2");
    return n == 0 || second.isEmpty() ? first : second;
}
inline bool onShare() { return !shareMount(0).isEmpty(); }

// This process's desk. The board takes its working directory once, so one Office serves a
// whole test program; each test writes the shared files it needs afresh. The shared folder is
// "share" beside the desk's files, or a fresh folder on the file share (see shareMount).
struct Office {
    QTemporaryDir dir;
    QString share;  // absolute, ending in '/'
    QString share2; // the same folder through the second mount (or the same path)

    explicit Office(const QString &userName)
    {
        QDir::setCurrent(dir.path());
        QString dataFolder = QStringLiteral("share\\");
        if (onShare()) {
            const QString name = QStringLiteral("kazamiban-test-%1").arg(QCoreApplication::applicationPid());
            QDir(shareMount(0)).mkdir(name);
            share = QDir(shareMount(0)).filePath(name) + QLatin1Char('/');
            share2 = QDir(shareMount(1)).filePath(name) + QLatin1Char('/');
            dataFolder = share;
        } else {
            QDir(dir.path()).mkdir(QStringLiteral("share"));
            share = share2 = dir.filePath(QStringLiteral("share")) + QLatin1Char('/');
        }
        writeFile(dir.filePath(QStringLiteral("pathfile.dat")), lines({dataFolder}));
        writeFile(dir.filePath(QStringLiteral("parametr.dat")),
                  lines({integer(10), integer(5), integer(1000), integer(300), integer(10), userName}));
        writeFile(dir.filePath(QStringLiteral("place.dat")), lines({integer(1), QStringLiteral("会議")}));
        writeFile(dir.filePath(QStringLiteral("denmoto.dat")), lines({integer(0)}));
    }
    ~Office()
    {
        if (onShare()) QDir(share).removeRecursively();
    }

    QString shared(const QString &name) const { return share + name; }

    // Empties the shared folder (a mount point stays).
    void clearShare() const
    {
        QDir d(share);
        for (const QString &name : d.entryList(QDir::Files | QDir::Hidden | QDir::System)) d.remove(name);
    }

    // What the shared folder holds besides person.dat and memo files: after a test, nothing (no
    // lock file, no helper file).
    QStringList leftBehind() const
    {
        QStringList names = QDir(share).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeIf([](const QString &n) { return n == QStringLiteral("person.dat") || n.endsWith(QStringLiteral(".mem")); });
        return names;
    }

    // A desk of its own for another process: a working directory whose pathfile.dat names the
    // shared folder; desk n of several on a share with two mounts takes them in turn.
    std::unique_ptr<QTemporaryDir> otherDesk(const QString &userName = QString(), int n = 0) const
    {
        auto d = std::make_unique<QTemporaryDir>();
        writeFile(d->filePath(QStringLiteral("pathfile.dat")), lines({n % 2 ? share2 : share}));
        writeFile(d->filePath(QStringLiteral("parametr.dat")),
                  lines({integer(10), integer(5), integer(1000), integer(300), integer(10), userName}));
        return d;
    }
};

struct CtlRun {
    int exitCode = -1;
    QString out, err;
};

// kazamiban-ctl run to its end on a desk.
inline CtlRun ctl(const QString &workDir, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(KAZAMIBAN_CTL), args);
    CtlRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("kazamiban-ctl did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Several desks, each running kazamiban-ctl `rounds` times one after another (the next run starts
// when the last one ends), all at once. args(desk, round) gives each run's arguments.
class Desks : public QObject {
public:
    // env(desk), when given, adds to each desk's environment.
    Desks(QList<QString> workDirs, int rounds, std::function<QStringList(int, int)> args,
          std::function<QStringList(int)> env = {})
        : m_dirs(std::move(workDirs)), m_rounds(rounds), m_args(std::move(args)), m_env(std::move(env)),
          m_done(int(m_dirs.size()), 0)
    {
        for (int d = 0; d < m_dirs.size(); ++d) next(d);
    }
    bool finished() const
    {
        for (int n : m_done)
            if (n < m_rounds) return false;
        return true;
    }
    int runs() const
    {
        int sum = 0;
        for (int n : m_done) sum += n;
        return sum;
    }
    const QStringList &failures() const { return m_failures; }

private:
    void next(int d)
    {
        auto *p = new QProcess(this);
        p->setWorkingDirectory(m_dirs[d]);
        const QStringList args = m_args(d, m_done[d]);
        // A program that cannot be started ends its desk's run with a failure, never a silent wait.
        connect(p, &QProcess::errorOccurred, this, [this, d, p, args](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            m_failures << args.join(u' ') + QStringLiteral(" -> not started: ") + p->errorString();
            p->deleteLater();
            if (++m_done[d] < m_rounds) next(d);
        });
        connect(p, &QProcess::finished, this, [this, d, p, args](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0)
                m_failures << args.join(u' ') + QStringLiteral(" -> ") + QString::number(code) + QLatin1Char(' ')
                        + QString::fromUtf8(p->readAllStandardError()).trimmed();
            p->deleteLater();
            if (++m_done[d] < m_rounds) next(d);
        });
        if (m_env) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const QString &pair : m_env(d)) env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
            p->setProcessEnvironment(env);
        }
        p->start(QStringLiteral(KAZAMIBAN_CTL), args);
    }

    QList<QString> m_dirs;
    int m_rounds;
    std::function<QStringList(int, int)> m_args;
    std::function<QStringList(int)> m_env;
    QList<int> m_done;
    QStringList m_failures;
};

// Answers every modal message box with OK, remembering titles and texts.
struct ModalCatcher {
    QStringList titles, texts;
    QTimer timer;
    ModalCatcher()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                titles << box->windowTitle();
                texts << box->text();
                box->accept();
            }
        });
        timer.start(10);
    }
    int seen() const { return int(titles.size()); }
};

// Element i of a control array of a window, found by objectName and index as a user sees it.
inline QLabel *element(QWidget *window, const QString &name, int index)
{
    for (QLabel *label : window->findChildren<QLabel *>(name))
        if (label->property("index").toInt() == index) return label;
    return nullptr;
}

// One tick of the board's timer: its handler runs as when the timer fires, and what it reads in
// the background is shown.
inline void tick(const char *timer = "Timer1")
{
    if (Form1 *board = Form1::loaded())
        QMetaObject::invokeMethod(board->findChild<QTimer *>(QLatin1String(timer)), "timeout");
    QVERIFY(fileWorkDone());
}

// Closes the board and every window it opened, and lets deleted windows go.
inline void closeBoard()
{
    Form1::unload();
    for (QWidget *w : QApplication::topLevelWidgets()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// How many rounds each desk runs: KAZAMIBAN_TORTURE_ROUNDS, or the given default.
inline int rounds(int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KAZAMIBAN_TORTURE_ROUNDS", &ok);
    return ok && n > 0 ? n : fallback;
}

} // namespace office
