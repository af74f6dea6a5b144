#pragma once
// SharedFileLock — the lock every writer of a shared file takes first: a file "<file>.lock" next
// to it. Ownership is proven, not assumed, because file shares differ in what they honour: the
// lock is created exclusively where the file system allows it, this desk's unique token is written
// and flushed, and only a read-back that finds the token makes the lock ours; another token means
// another desk got it and this desk waits.
//
// The lock is a lease. While a desk holds it, a thread of its own renews it every second (a
// counter line after the token changes), so that a lock that stays unchanged for the stale period
// (30 s, judged on the watching desk's monotonic clock, never by the lock's date) can only be one
// whose owner died or stalled. Before every write that commits, the owner asks mayCommit(): the
// lock must read back as its own and have been proven (renewed and read back) within the commit
// budget (5 s) on its own monotonic clock. A desk stalled anywhere for less than the stale period
// less the budget (25 s) therefore never loses its lock before its write has landed; one stalled
// longer finds out at its next check and writes nothing more.
//
// A stale lock is taken over by renaming that very file aside to a name of this desk's own,
// checking that what moved is what was judged stale, deleting it and competing for the lock by
// exclusive creation: of two takers only one can move the file, and only one can create the new
// one. Release moves the lock aside the same way and deletes it only when it is this desk's own.
// Desks of the previous version judge a lock stale after 5 s unchanged: the renewals keep them off.

#include "board/FileResult.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kz {

class SharedFileLock {
public:
    // Takes "<filePath>.lock", waiting a bounded time (longer than the stale period) for another
    // desk's lock. A lock of a process on this computer that is gone is taken at once.
    explicit SharedFileLock(const QString &filePath);
    // Releases the lock: deletes the lock file if it still holds this desk's token.
    ~SharedFileLock();
    SharedFileLock(const SharedFileLock &) = delete;
    SharedFileLock &operator=(const SharedFileLock &) = delete;

    // The lock is held; otherwise result() says why not.
    bool locked() const { return m_locked; }
    FileResult result() const { return m_result; }
    // Whether the lock file still holds this desk's token (a share may let two desks create it at
    // once, or the lock was taken from this desk).
    bool stillHeld() const;
    // The last check immediately before a write that commits (a replace, a memo record, an
    // in-place write, a delete): the lock reads back as ours and was proven within the commit
    // budget on this desk's monotonic clock (it is proven afresh when the last proof is older
    // than the renewal period). False: this desk may have lost the lock and must not write.
    bool mayCommit();
    // The reason a write that mayCommit() stopped gives; a caller may start over with a new lock.
    static const QString &lostReason();
    const QString &lockPath() const { return m_lockPath; }

    // What a desk writes into its lock file: process id, program, host name, machine and boot
    // ids (the first five lines, as desks before this protocol wrote them), then the token.
    static QByteArray ownerRecord(qint64 pid, const QString &program, const QByteArray &token);

private:
    enum class Attempt { Owned, Held, Failed };
    Attempt tryCreate(int settleMs);
    Attempt tryTakeOver(const QByteArray &staleContent);
    Attempt proveOwnership(int settleMs);
    void release();
    bool renew();
    void startRenewing();
    void stopRenewing();

    QString m_lockPath;
    QByteArray m_record; // this desk's content of the lock file
    QByteArray m_token;  // its token, hexadecimal
    bool m_locked = false;
    FileResult m_result;
    struct Lease;
    std::unique_ptr<Lease> m_lease;
};

// Test seams. The stale period and the longest wait for a lock, in milliseconds (below 0 puts
// back the real one; a desk started as a process takes the stale period from the environment
// variable KAZAMIBAN_TEST_STALE_MS); the commit budget is a sixth of the stale period, the renewal period a
// fifth of the budget. A shift of this desk's wall clock in seconds (also taken from the
// environment variable KAZAMIBAN_TEST_CLOCK_SHIFT_S): its lock files are then dated by the
// shifted clock, as on a share whose server takes the dates the desks give, and its wall clock
// (nowNs in FileStamp.h) runs that far ahead or behind.
void setLockTimesForTesting(int staleMs, int waitMs);
void setWallClockShiftForTesting(qint64 seconds);

} // namespace kz
