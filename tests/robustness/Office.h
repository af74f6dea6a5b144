#pragma once
// An office for the robustness tests: this process is one desk (its working directory a temporary
// folder with the four local files) and the shared folder "share" beside them; other desks are
// kazamiban-ctl processes, each with a working directory of its own pointing at the same folder.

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

// This process's desk. The board takes its working directory once, so one Office serves a
// whole test program; each test writes the shared files it needs afresh.
struct Office {
    QTemporaryDir dir;
    QString share; // absolute, ending in '/'

    explicit Office(const QString &userName)
    {
        QDir::setCurrent(dir.path());
        QDir(dir.path()).mkdir(QStringLiteral("share"));
        share = dir.filePath(QStringLiteral("share")) + QLatin1Char('/');
        writeFile(dir.filePath(QStringLiteral("pathfile.dat")), lines({QStringLiteral("share\\")}));
        writeFile(dir.filePath(QStringLiteral("parametr.dat")),
                  lines({integer(10), integer(5), integer(1000), integer(300), integer(10), userName}));
        writeFile(dir.filePath(QStringLiteral("place.dat")), lines({integer(1), QStringLiteral("会議")}));
        writeFile(dir.filePath(QStringLiteral("denmoto.dat")), lines({integer(0)}));
    }

    QString shared(const QString &name) const { return share + name; }

    // Empties the shared folder (a mount point stays).
    void clearShare() const
    {
        QDir d(share);
        for (const QString &name : d.entryList(QDir::Files | QDir::Hidden | QDir::System)) d.remove(name);
    }

    // A desk of its own for another process: a working directory whose pathfile.dat names the
    // shared folder.
    std::unique_ptr<QTemporaryDir> otherDesk(const QString &userName = QString()) const
    {
        auto d = std::make_unique<QTemporaryDir>();
        writeFile(d->filePath(QStringLiteral("pathfile.dat")), lines({share}));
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
    Desks(QList<QString> workDirs, int rounds, std::function<QStringList(int, int)> args)
        : m_dirs(std::move(workDirs)), m_rounds(rounds), m_args(std::move(args)), m_done(int(m_dirs.size()), 0)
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
        connect(p, &QProcess::finished, this, [this, d, p, args](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0)
                m_failures << args.join(u' ') + QStringLiteral(" -> ") + QString::number(code) + QLatin1Char(' ')
                        + QString::fromUtf8(p->readAllStandardError()).trimmed();
            p->deleteLater();
            if (++m_done[d] < m_rounds) next(d);
        });
        p->start(QStringLiteral(KAZAMIBAN_CTL), args);
    }

    QList<QString> m_dirs;
    int m_rounds;
    std::function<QStringList(int, int)> m_args;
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

// One tick of the board's timer: its handler runs as when the timer fires.
inline void tick(const char *timer = "Timer1")
{
    if (Form1 *board = Form1::loaded())
        QMetaObject::invokeMethod(board->findChild<QTimer *>(QLatin1String(timer)), "timeout");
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
