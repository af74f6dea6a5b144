// How fast a change made at one desk shows at the others: two board programs (offscreen) on one
// local shared folder, and a third desk that sets destinations and sends memos through the board
// layer, as any desk's save does. Each board, started with KAZAMIBAN_TRACE_REFRESH=1, writes a
// line on stderr when a refresh brought a change onto its board; the time from just before the
// save to that line is the propagation delay.
//
//   propagation <kazamiban> [rounds] [--no-watch] [--share DIR1 DIR2]
//
// --no-watch starts the boards with KAZAMIBAN_NO_FILE_WATCH=1: the refresh timer alone, as on a
// file system that gives no change notices. --share puts the shared folder on a file share: the
// writing desk and board 1 reach it through DIR1, board 2 through DIR2 (a second mount of the same
// share, a session of its own); each board's delay is given apart, with the time of one save and
// of one refresh (pathfile.dat, person.dat changed, the memo file) through DIR2.
#include "BenchDesk.h"

#include "board/DataFiles.h"
#include "board/MemoFile.h"
#include "board/RefreshCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

qint64 monotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// One board program on a desk of its own, and the trace lines it wrote.
struct Board {
    QString name;
    QString userName;
    QTemporaryDir dir;
    std::unique_ptr<QProcess> process;
    QByteArray pending;

    // Waits for a trace line of the event stamped at or after `since`; its stamp, or -1.
    qint64 waitFor(const QByteArray &event, qint64 since, int timeoutMs)
    {
        const qint64 deadline = monotonicNs() + qint64(timeoutMs) * 1'000'000;
        for (;;) {
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(nl).trimmed();
                pending.remove(0, nl + 1);
                const QList<QByteArray> f = line.split(' ');
                if (f.size() == 3 && f[0] == "kazamiban-trace" && f[1] == event) {
                    const qint64 at = f[2].toLongLong();
                    if (at >= since) return at;
                }
            }
            const qint64 left = (deadline - monotonicNs()) / 1'000'000;
            if (left <= 0) return -1;
            process->waitForReadyRead(int(left));
            pending += process->readAllStandardError();
        }
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return v[i];
}

void summary(const char *what, const std::vector<double> &ms, int lost)
{
    std::printf("%-34s n=%-4zu p50 %7.1f ms  p90 %7.1f ms  p99 %7.1f ms  max %7.1f ms  missed %d\n", what,
                ms.size(), percentile(ms, 50), percentile(ms, 90), percentile(ms, 99),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), lost);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: propagation <kazamiban> [rounds] [--no-watch]\n");
        return 2;
    }
    const QString boardProgram = QFileInfo(args[1]).absoluteFilePath();
    const int rounds = args.size() > 2 && args[2].at(0).isDigit() ? args[2].toInt() : 100;
    const bool noWatch = args.contains(QStringLiteral("--no-watch"));
    const qsizetype shareAt = args.indexOf(QStringLiteral("--share"));
    QStringList mounts;
    if (shareAt > 0 && shareAt + 2 < args.size()) {
        const QString sub = QStringLiteral("kazamiban-propagation-%1").arg(QCoreApplication::applicationPid());
        for (int i = 1; i <= 2; ++i) mounts << QDir(args[shareAt + i]).filePath(sub) + QLatin1Char('/');
        QDir().mkpath(mounts[0]);
    }

    bench::Desk writer(101, 0); // the desk that makes the changes, and the shared folder
    if (!mounts.isEmpty()) {
        writer.shared = writer.state.dataFolder = mounts[0];
        if (!kz::savePersons(writer.state, writer.paths, kz::PersonsChange::whole())) return 1;
    }
    std::vector<std::unique_ptr<Board>> boards;
    for (int i = 0; i < 2; ++i) {
        auto b = std::make_unique<Board>();
        b->name = QStringLiteral("board %1").arg(i + 1);
        b->userName = writer.state.personNames[10 + i];
        kz::BoardState s;
        s.dataFolder = mounts.isEmpty() ? writer.state.dataFolder : mounts[i];
        s.boardColumns = 10;
        s.paletteRows = 5;
        s.cellWidth = 1200;
        s.cellHeight = 300;
        s.labelFontSize = 10;
        s.userName = b->userName;
        const kz::DeskPaths desk{b->dir.path()};
        kz::saveDataFolder(s, desk);
        kz::saveSettings(s, desk);
        b->process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KAZAMIBAN_TRACE_REFRESH"), QStringLiteral("1"));
        if (noWatch) env.insert(QStringLiteral("KAZAMIBAN_NO_FILE_WATCH"), QStringLiteral("1"));
        b->process->setProcessEnvironment(env);
        b->process->setReadChannel(QProcess::StandardError);
        b->process->setWorkingDirectory(b->dir.path());
        b->process->start(boardProgram, {});
        if (!b->process->waitForStarted() || b->waitFor("started", 0, 20000) < 0) {
            std::fprintf(stderr, "%s did not start (is KAZAMIBAN_TRACE_REFRESH supported?): %s\n%s\n",
                         qPrintable(b->name), qPrintable(b->process->errorString()), b->pending.constData());
            return 1;
        }
        boards.push_back(std::move(b));
    }

    QRandomGenerator rng(20261213);
    const int timeoutMs = 10000;
    std::vector<double> placeMs, memoMs, boardMs[2], saveMs, refreshMs;
    int placeLost = 0, memoLost = 0;
    // A refresh as board 2 makes it, in this process: its own desk and cache.
    kz::BoardState reader;
    reader.dataFolder = mounts.isEmpty() ? writer.state.dataFolder : mounts[1];
    reader.userName = boards[1]->userName;
    const kz::DeskPaths readerDesk{boards[1]->dir.path()};
    kz::RefreshCache readerCache;
    const QStringList places = {"在席", "外出", "会議室", "出張", "帰宅"};
    for (int round = 0; round < rounds; ++round) {
        // A pause that falls anywhere within the boards' 3-second refresh period.
        QThread::msleep(50 + rng.bounded(3000));
        const int k = int(rng.bounded(101));
        writer.state.personPlaces[k] = places[(places.indexOf(writer.state.personPlaces[k]) + 1) % places.size()];
        const qint64 t0 = monotonicNs();
        if (const kz::FileResult saved = kz::savePersons(writer.state, writer.paths, kz::PersonsChange::place(k)); !saved) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.message()));
            return 1;
        }
        saveMs.push_back(double(monotonicNs() - t0) / 1e6);
        for (size_t i = 0; i < boards.size(); ++i) {
            const qint64 at = boards[i]->waitFor("persons", t0, timeoutMs);
            if (at < 0) ++placeLost;
            else {
                placeMs.push_back(double(at - t0) / 1e6);
                boardMs[i].push_back(double(at - t0) / 1e6);
            }
        }
        readerCache.forgetAll();
        const qint64 r0 = monotonicNs();
        readerCache.loadDataFolder(reader, readerDesk);
        readerCache.loadPersons(reader, readerDesk);
        readerCache.countUnread(reader, readerDesk);
        refreshMs.push_back(double(monotonicNs() - r0) / 1e6);

        // A memo for the first board's user: its caption starts alternating.
        if (round % 4 == 0) {
            Board &b = *boards[0];
            kz::MemoRecord r;
            r.status = 1;
            r.recipient = b.userName;
            r.message = QStringLiteral("折り返しお電話ください。");
            const qint64 m0 = monotonicNs();
            kz::appendMemo(writer.state, writer.paths, b.userName, r);
            const qint64 at = b.waitFor("unread=1", m0, timeoutMs);
            if (at < 0) ++memoLost;
            else memoMs.push_back(double(at - m0) / 1e6);
            // The user reads it at another desk: the file is emptied, the board sees no memo.
            kz::BoardState owner = writer.state;
            owner.userName = b.userName;
            kz::deleteAllMemos(owner, writer.paths);
            b.waitFor("unread=0", m0, timeoutMs);
        }
    }
    for (auto &b : boards) {
        b->process->kill();
        b->process->waitForFinished();
    }
    std::printf("%s, %d rounds, %s\n", noWatch ? "refresh timer only (no change notices)" : "file watch and refresh timer",
                rounds, qPrintable(writer.shared));
    summary("destination set -> other boards", placeMs, placeLost);
    summary("memo sent -> recipient's board", memoMs, memoLost);
    if (!mounts.isEmpty()) {
        summary("  to board 1 (same mount as saver)", boardMs[0], 0);
        summary("  to board 2 (other mount)", boardMs[1], 0);
        summary("one save (savePersons)", saveMs, 0);
        summary("one refresh reading person.dat", refreshMs, 0);
        QDir(mounts[0]).removeRecursively();
    }
    return placeLost + memoLost ? 1 : 0;
}
