/*
 * Keeps two failure tables, one keyed by account name and one by client address, under one mutex.
 * waitSeconds takes the longer of the two waits, failed counts a failure in both, and succeeded
 * clears only the name's record, so an address keeps its count after a success.
 */
#include "web/LoginThrottle.h"

#include <algorithm>

namespace kz::web {

namespace {
constexpr qint64 kForgetSeconds = 24 * 60 * 60;
// A table never holds more than this many names or addresses: the quietest are forgotten first.
constexpr size_t kMaxEntries = 20000;
} // namespace

qint64 LoginThrottle::wait(const Table &table, const QString &key, const Limits &limits, qint64 now)
{
    const auto it = table.find(key);
    // A key without a record, or with fewer failures than the free allowance, may try at once.
    if (it == table.end() || it->second.failures < limits.freeFailures)
        return 0;
    // A record quiet for a day imposes no wait, even though it stays in the table until note
    // resets it or eviction removes it.
    if (now - it->second.last >= kForgetSeconds)
        return 0;
    const int over = std::min(it->second.failures - limits.freeFailures, 20);
    // With freeFailures 5 and 7 failures: over is 2, so the delay is 4 seconds after the last
    // failure. Capping over at 20 keeps the shift small before maxWaitSeconds (900 by default)
    // applies.
    const qint64 delay = std::min<qint64>(qint64(1) << over, limits.maxWaitSeconds);
    return std::max<qint64>(0, it->second.last + delay - now);
}

void LoginThrottle::note(Table &table, const QString &key, qint64 now)
{
    Record &r = table[key];
    // A fresh record has last 0, so with any clock past the first day its count starts from zero.
    if (now - r.last >= kForgetSeconds)
        r.failures = 0;
    ++r.failures;
    r.last = now;
    // The scan for the oldest record is linear, and it runs only once the table has grown past the
    // limit.
    if (table.size() > kMaxEntries) {
        auto oldest = std::min_element(table.begin(), table.end(), [](const auto &a, const auto &b) {
            return a.second.last < b.second.last;
        });
        table.erase(oldest);
    }
}

qint64 LoginThrottle::waitSeconds(const QString &name, const QString &address, qint64 nowSeconds)
{
    std::lock_guard guard(m_mutex);
    return std::max(wait(m_names, name, m_name, nowSeconds),
                    wait(m_addresses, address, m_address, nowSeconds));
}

void LoginThrottle::failed(const QString &name, const QString &address, qint64 nowSeconds)
{
    std::lock_guard guard(m_mutex);
    note(m_names, name, nowSeconds);
    note(m_addresses, address, nowSeconds);
}

void LoginThrottle::succeeded(const QString &name)
{
    std::lock_guard guard(m_mutex);
    m_names.erase(name);
}

} // namespace kz::web
