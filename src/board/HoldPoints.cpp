/*
 * Pauses a thread at named points for tests. Holds are read once from KAZAMIBAN_TEST_HOLD as
 * comma-separated "point=ms" or "point=msxtimes" items, so "watch.look=500x2" holds the first two
 * passes 500 ms each. They can also be set through setHoldForTesting. One mutex guards the map,
 * and g_any lets holdAt return without locking while no hold exists.
 */
#include "board/HoldPoints.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace kz {

namespace {

struct Hold {
    int ms = 0;
    int timesLeft = 0; // below 1: every pass
    int underWay = 0;
};

QMutex g_mutex;
std::atomic_bool g_any = false;

QHash<QString, Hold> &holds()
{
    static QHash<QString, Hold> map = [] {
        QHash<QString, Hold> fromEnvironment;
        const QStringList items = qEnvironmentVariable("KAZAMIBAN_TEST_HOLD").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &item : items) {
            const QStringList pointAndTime = item.split(QLatin1Char('='));
            if (pointAndTime.size() != 2) continue;
            const QStringList msAndTimes = pointAndTime[1].split(QLatin1Char('x'));
            Hold h;
            h.ms = msAndTimes[0].toInt();
            h.timesLeft = msAndTimes.size() > 1 ? msAndTimes[1].toInt() : 0;
            // Entries without a positive time are dropped.
            if (h.ms > 0) fromEnvironment.insert(pointAndTime[0].trimmed(), h);
        }
        if (!fromEnvironment.isEmpty()) g_any = true;
        return fromEnvironment;
    }();
    return map;
}

// Builds the map at static initialisation. Without this, holdAt would see g_any false and return
// before the environment's holds were ever read.
const bool g_readEnvironment = [] {
    QMutexLocker locker(&g_mutex);
    holds();
    return true;
}();

} // namespace

void holdAt(const char *point)
{
    if (!g_any.load(std::memory_order_relaxed)) return;
    int ms = 0;
    const QString name = QString::fromLatin1(point);
    {
        QMutexLocker locker(&g_mutex);
        auto it = holds().find(name);
        if (it == holds().end() || it->ms <= 0) return;
        ms = it->ms;
        // When the last counted pass ends the hold, ms is set to 0; a count of 0 or less never
        // ends it.
        if (it->timesLeft > 0 && --it->timesLeft == 0) it->ms = 0;
        ++it->underWay;
    }
    // Sleeps outside the lock, so other points and holdsUnderWayForTesting are not blocked
    // meanwhile.
    QThread::msleep(unsigned(ms));
    QMutexLocker locker(&g_mutex);
    --holds()[name].underWay;
}

void setHoldForTesting(const QString &point, int ms, int times)
{
    QMutexLocker locker(&g_mutex);
    Hold &h = holds()[point];
    h.ms = ms;
    h.timesLeft = times;
    g_any = true;
}

int holdsUnderWayForTesting(const QString &point)
{
    QMutexLocker locker(&g_mutex);
    return holds().value(point).underWay;
}

} // namespace kz
