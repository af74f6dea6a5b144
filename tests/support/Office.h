#pragma once
// An office: this process is one desk (a temporary folder with the four local files) and the
// shared folder; other desks are kazamiban-ctl processes, each with a working directory of its own
// naming the same folder.

#include "support/Desk.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace kztest {

// The share the tests run on, when not the local disk: KAZAMIBAN_SHARE_DIR names a folder on a
// file share, KAZAMIBAN_SHARE_DIR2 (optional) the same folder through a second mount, a second
// session with the server, as a second computer has.
QString shareMount(int n);
inline bool onShare() { return !shareMount(0).isEmpty(); }

// This process's desk and the desks of other processes on one shared folder: "share" in the desk,
// or a fresh folder on the file share (see shareMount), removed at the end.
struct Office : Desk {
    QString share;  // the shared folder, absolute, ending in '/'
    QString share2; // the same folder through the second mount (or the same path)

    explicit Office(const QString &userName);
    ~Office();

    // Empties the shared folder (a mount point stays).
    void clearShare() const;
    // What the shared folder holds besides person.dat and memo files: after a test, nothing (no
    // lock file, no helper file).
    QStringList leftBehind() const;
    // The working directory of another desk; desk n of several on a share with two mounts takes
    // them in turn.
    std::unique_ptr<QTemporaryDir> otherDesk(const QString &userName = QString(), int n = 0) const;
};

struct CtlRun {
    int exitCode = -1;
    QString out, err;
};

// kazamiban-ctl run to its end on a desk (ended, and a failure, after `ms`).
CtlRun ctl(const QString &workDir, const QStringList &args, int ms = 60000);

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

// How many rounds each desk runs: KAZAMIBAN_TORTURE_ROUNDS, or the given default.
int rounds(int fallback);

} // namespace kztest
