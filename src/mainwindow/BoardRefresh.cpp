#include "mainwindow/BoardRefresh.h"

#include "board/BoardState.h"
#include "board/DataFiles.h"
#include "board/FileQueue.h"

#include <QTimer>

#include <chrono>
#include <utility>
#include <cstdio>

BoardRefresh::BoardRefresh(QTimer *timer1, QObject *parent)
    : QObject(parent)
    , m_timer1(timer1)
{
    setObjectName(QStringLiteral("BoardRefresh"));
}

void BoardRefresh::startWatching()
{
    if (m_watch || qEnvironmentVariableIsSet("KAZAMIBAN_NO_FILE_WATCH")) return;
    // Its looks at the share run on the desk's file queue: a share that stalls holds that
    // thread, not the window's.
    m_watch = new kz::FileWatch(kz::deskQueue(), this);
    m_watch->setObjectName(QStringLiteral("BoardWatch"));
    connect(m_watch, &kz::FileWatch::changed, this, [this] {
        if (m_timer1->isActive()) emit changedOnDisk();
    });
    watchFiles();
}

BoardRefresh::~BoardRefresh() = default;

void BoardRefresh::read(bool timerTick, bool readAll, std::function<void(const Read &)> done)
{
    kz::deskQueue().run<Read>(
        kz::FileQueue::Kind::Read, this,
        [reader = m_reader, snapshot = kz::boardState(), desk = kz::processDesk(), timerTick, readAll] {
            Read r{snapshot, {}, {}, 0, 0, false};
            kz::RefreshCache &cache = reader->cache;
            if (timerTick) cache.timerTick();
            if (readAll) cache.forgetAll();
            cache.loadDataFolder(r.state, desk);
            cache.countUnread(r.state, desk);
            noticeArrivals(*reader, r, desk);
            r.persons = cache.loadPersons(r.state, desk);
            return r;
        },
        [this, done = std::move(done)](const Read &r) {
            if (r.arrived) emit memosArrived(*r.arrived, r.arrivedRecord, r.arrivedCount, r.waitingAtStart);
            done(r);
        });
}

// Memos count as arrived when records were appended and the unread ones rose; the user's own
// restore or reading changes no record count. The first refresh learns the count, and tells of the
// memos that were waiting (left overnight, say) unless the board was restarted.
void BoardRefresh::noticeArrivals(Reader &reader, Read &r, const kz::DeskPaths &desk)
{
    const kz::RefreshCache::MemoCount now = reader.cache.memoCount();
    const std::optional<kz::RefreshCache::MemoCount> before = std::exchange(reader.memos, now);
    const bool atStart = !before && reader.tellWaiting;
    if (!atStart && (!before || now.records <= before->records || now.unread <= before->unread)) return;
    if (atStart && now.unread <= 0) return;
    const kz::FindResult first = kz::findNextUnread(r.state, desk, atStart ? 0 : before->records);
    if (first.outcome != kz::FindResult::Outcome::Found) return;
    r.arrived = first.record;
    r.arrivedRecord = first.lastRead;
    r.arrivedCount = atStart ? int(now.unread) : int(now.unread - before->unread);
    r.waitingAtStart = atStart;
}

// The paths are worked out on the window's thread by a cache of its own: the refresh's cache
// belongs to the file queue's thread.
void BoardRefresh::watchFiles()
{
    if (!m_watch) return;
    const kz::BoardState &s = kz::boardState();
    const kz::DeskPaths &desk = kz::processDesk();
    kz::RefreshCache paths;
    const QStringList files{paths.dataFolderFile(s, desk), paths.personsFile(s, desk), paths.memoFile(s, desk)};
    m_watch->watch(files);
}

void traceRefresh(const char *event)
{
    static const bool tracing = qEnvironmentVariableIsSet("KAZAMIBAN_TRACE_REFRESH");
    if (!tracing) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    std::fprintf(stderr, "kazamiban-trace %s %lld\n", event, static_cast<long long>(ns));
    std::fflush(stderr);
}
