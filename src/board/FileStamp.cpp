/*
 * Takes file stamps from the host's file info and supplies the clocks they are compared with: a
 * wall clock that tests can shift by whole seconds, and a steady clock.
 */
#include "board/FileStamp.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>

namespace kz {

FileStamp FileStamp::of(const HostPath &path)
{
    const HostFileInfo info = hostFileInfo(path);
    return {info.exists, info.volume, info.index, info.size, info.modifiedNs};
}

namespace {

qint64 clockShiftFromEnvironment()
{
    bool ok = false;
    const qint64 s = qEnvironmentVariable("KAZAMIBAN_TEST_CLOCK_SHIFT_S").toLongLong(&ok);
    // A missing or non-numeric variable means no shift.
    return ok ? s : 0;
}

// Atomic, so the shift can be set on one thread while other threads read it.
std::atomic<qint64> g_clockShiftS = clockShiftFromEnvironment();

} // namespace

qint64 wallClockShiftSeconds() { return g_clockShiftS.load(); }

void setWallClockShiftForTesting(qint64 seconds) { g_clockShiftS = seconds; }

qint64 nowNs()
{
    using namespace std::chrono;
    // The shift is in seconds; for example 60 adds 60,000,000,000 ns.
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count()
        + g_clockShiftS.load() * 1'000'000'000;
}

qint64 steadyNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace kz
