#include "board/OwnWrites.h"

#include <QHash>
#include <QMutex>

#include <atomic>

namespace kz {

namespace {

std::atomic<quint64> g_serial = 0;
QMutex g_mutex;

QHash<QString, quint64> &lastWrites()
{
    static QHash<QString, quint64> writes;
    return writes;
}

} // namespace

void noteOwnWrite(const QString &path)
{
    const QMutexLocker lock(&g_mutex);
    lastWrites().insert(path, ++g_serial);
}

quint64 ownWriteSerial()
{
    return g_serial.load(std::memory_order_relaxed);
}

quint64 lastOwnWrite(const QString &path)
{
    const QMutexLocker lock(&g_mutex);
    return lastWrites().value(path, 0);
}

} // namespace kz
