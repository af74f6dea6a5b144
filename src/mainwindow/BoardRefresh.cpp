#include "mainwindow/BoardRefresh.h"

#include "board/BoardState.h"
#include "board/DataFiles.h"

#include <QTimer>

#include <chrono>
#include <utility>
#include <cstdio>

BoardRefresh::BoardRefresh(QTimer *timer1, QObject *parent)
    : QObject(parent)
    , m_timer1(timer1)
{
    setObjectName(QStringLiteral("BoardRefresh"));
    if (qEnvironmentVariableIsSet("KAZAMIBAN_NO_FILE_WATCH")) return;
    m_watch = new kz::FileWatch(this);
    m_watch->setObjectName(QStringLiteral("BoardWatch"));
    connect(m_watch, &kz::FileWatch::changed, this, [this] {
        if (m_timer1->isActive()) emit changedOnDisk();
    });
}

void BoardRefresh::readDataFolderAndUnread(bool timerTick)
{
    kz::BoardState &s = kz::boardState();
    const kz::DeskPaths &desk = kz::processDesk();
    if (timerTick) m_cache.timerTick();
    m_cache.loadDataFolder(s, desk);
    const qint16 hadUnread = s.hasUnread;
    m_cache.countUnread(s, desk);
    if (s.hasUnread != hadUnread) traceRefresh(s.hasUnread ? "unread=1" : "unread=0");
    noticeArrivals();
    watchFiles();
}

// Memos count as arrived when records were appended and the unread ones rose; the user's own
// restore or reading changes no record count. The first refresh only learns the count.
void BoardRefresh::noticeArrivals()
{
    const kz::RefreshCache::MemoCount now = m_cache.memoCount();
    const std::optional<kz::RefreshCache::MemoCount> before = std::exchange(m_memos, now);
    if (!before || now.records <= before->records || now.unread <= before->unread) return;
    const kz::FindResult first = kz::findNextUnread(before->records);
    if (first.outcome != kz::FindResult::Outcome::Found) return;
    emit memosArrived(first.record, int(now.unread - before->unread));
}

kz::RefreshCache::PersonsLoad BoardRefresh::readPersons()
{
    return m_cache.loadPersons(kz::boardState(), kz::processDesk());
}

void BoardRefresh::watchFiles()
{
    if (!m_watch) return;
    const kz::BoardState &s = kz::boardState();
    const kz::DeskPaths &desk = kz::processDesk();
    m_watch->watch({m_cache.dataFolderFile(s, desk), m_cache.personsFile(s, desk), m_cache.memoFile(s, desk)});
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
