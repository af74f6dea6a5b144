#pragma once
// Named points in the file layer where a test can hold a desk's file work for a while, as a
// stalled share or a sleeping laptop holds it: before the replace of a file, before an in-place
// write, between a memo's record number and its write, inside a take-over and a release of a
// lock, before each renewal of a held lock, and before a file watch's look at its files. A hold
// is asked for by a test in the process (setHoldForTesting) or, for another process, by the
// environment variable KAZAMIBAN_TEST_HOLD ("point=ms[xN],point=ms"; N: how many passes are held,
// every pass when left out).
//
// The points: "lock.takeover", "lock.release", "lock.renew", "replace.rename", "replace.inplace",
// "memo.write", "memo.status", "watch.look".

#include <QString>

namespace kz {

// Waits here when a test asked to hold this point; costs one atomic load otherwise.
void holdAt(const char *point);

// Holds the next `times` passes (below 1: every pass) of the point for ms milliseconds; ms 0 or
// below ends the hold. How many passes are being held at this moment, for a test to wait on.
void setHoldForTesting(const QString &point, int ms, int times = 1);
int holdsUnderWayForTesting(const QString &point);

} // namespace kz
