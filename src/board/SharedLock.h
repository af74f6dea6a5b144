#pragma once
// SharedFileLock — the lock every writer of a shared file takes first: a file "<file>.lock" next
// to it. Ownership is proven, not assumed, because file shares differ in what they honour: the
// lock is created exclusively where the file system allows it, this desk's unique token is written
// and flushed, and only a read-back that finds the token makes the lock ours; another token means
// another desk got it and this desk waits. A lock is never deleted while open (shares refuse
// that), and a lock left by a desk that died is taken over by overwriting its token, so no lock
// file and no helper file stays behind. Staleness is judged on this desk's monotonic clock: a
// foreign lock seen unchanged (content and modification time) for the stale period, never the
// lock's date against this desk's clock, which may differ from the server's by any amount.

#include "board/FileResult.h"

#include <QByteArray>
#include <QString>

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
    // Whether the lock file still holds this desk's token: the last check before a write lands,
    // so that a desk whose lock was taken from it (it stalled past the stale period, or a share
    // let two desks create the file at once) writes nothing.
    bool stillHeld() const;
    const QString &lockPath() const { return m_lockPath; }

    // What a desk writes into its lock file: process id, program, host name, machine and boot
    // ids (the first five lines, as desks before this protocol wrote them), then the token.
    static QByteArray ownerRecord(qint64 pid, const QString &program, const QByteArray &token);

private:
    enum class Attempt { Owned, Held, Failed };
    Attempt tryCreate();
    Attempt tryTakeOver(const QByteArray &staleContent);
    Attempt proveOwnership(int settleMs);
    void release();

    QString m_lockPath;
    QByteArray m_record; // this desk's content of the lock file
    bool m_locked = false;
    FileResult m_result;
};

// Test seams. The stale period and the longest wait for a lock, in milliseconds (below 0 puts
// back the real one). A shift of this desk's wall clock in seconds (also taken from the
// environment variable KAZAMIBAN_TEST_CLOCK_SHIFT_S): its lock files are then dated by the
// shifted clock, as on a share whose server takes the dates the desks give.
void setLockTimesForTesting(int staleMs, int waitMs);
void setWallClockShiftForTesting(qint64 seconds);

} // namespace kz
