#include "board/SharedLock.h"

#include "board/FileStamp.h"
#include "board/HoldPoints.h"
#include "board/HostFiles.h"
#include "board/SharedFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace kz {

namespace {

// Our writers hold a lock for a few milliseconds and renew it every second while they hold it; a
// foreign lock seen unchanged this long was left by a desk that died or stalled, and is taken
// over. Far longer than any hold, so that a stall of the owner (a share's reconnect, a laptop lid
// closed for a moment) does not cost it its lock.
constexpr int kStaleLockMs = 30000;
// How long a save waits for another desk's write before it gives up and says so: well beyond the
// stale period, so that a lock left by a desk that died is taken over rather than failing the
// save, and long enough for several desks' saves in a row over a slow share.
constexpr int kLockWaitMs = 45000;
// The commit budget is this part of the stale period, the renewal period this part of the budget
// (30 s: a budget of 5 s, a renewal every second, well inside the 5 s after which desks of the
// previous version take a lock over).
constexpr int kBudgetPart = 6;
constexpr int kRenewPart = 5;
constexpr int kLeastBudgetMs = 200;
// Between two tries for a lock another desk holds: short and uneven, so that among several desks
// saving at once each gets its turn within milliseconds, yet not so short that the waiting desks'
// tries crowd out the owner's own work on a file share.
constexpr int kLockPollMinMs = 3;
constexpr int kLockPollMaxMs = 20;
// A foreign lock is looked inside (for an owner on this computer that is gone, and its content)
// once its stamp has stayed the same this long.
constexpr int kLookInsideMs = 150;
// Between writing the token and reading it back: time for a desk whose create raced ours on a
// share that does not honour exclusive creation to write its own token over ours.
constexpr int kSettleMs = 4;
// After a take-over every desk that waited on the stale lock creates a new one at about the same
// moment; on a share that does not honour exclusive creation, the last one written wins, and the
// others must see that before going on.
constexpr int kTakeOverSettleMs = 100;
// How long a refused delete of the lock file is tried again before the file is moved aside, and
// how long the file moved aside is then tried.
constexpr int kDeleteRetryMs = 300;
constexpr int kAsideRetryMs = 2000;

// A test may shorten the stale period of a desk it starts as a process (KAZAMIBAN_TEST_STALE_MS).
int staleFromEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariable("KAZAMIBAN_TEST_STALE_MS").toInt(&ok);
    return ok && ms > 0 ? ms : kStaleLockMs;
}
std::atomic_int g_staleMs = staleFromEnvironment();
std::atomic_int g_waitMs = kLockWaitMs;

int budgetMs()
{
    return std::max(g_staleMs.load() / kBudgetPart, kLeastBudgetMs);
}
int renewMs()
{
    return std::max(budgetMs() / kRenewPart, 5);
}

// This desk's monotonic clock, in milliseconds.
qint64 monotonicMs()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

void pause(int minMs, int maxMs)
{
    QThread::msleep(unsigned(QRandomGenerator::global()->bounded(minMs, maxMs + 1)));
}

// The lock file's content as it is now, or why it could not be read.
struct LockLook {
    bool read = false;
    QByteArray bytes;
    int error = 0;
    bool isFolder = false;
    bool missing = false;
};

LockLook look(const QString &lockPath)
{
    LockLook out;
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        out.error = lastSystemError();
        const FileFault fault = faultOfSystemError(out.error);
        out.isFolder = fault == FileFault::IsAFolder || QFileInfo(lockPath).isDir();
        out.missing = fault == FileFault::Missing;
        return out;
    }
    out.bytes = file.readAll();
    out.read = file.error() == QFileDevice::NoError;
    out.isFolder = !out.read && QFileInfo(lockPath).isDir();
    file.close();
    return out;
}

QStringList recordLines(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'));
}

// Whether the lock names a process of this computer, since this start, that is no longer running.
bool ownerGoneHere(const QByteArray &bytes)
{
    const QStringList lines = recordLines(bytes);
    if (lines.size() < 3) return false;
    bool ok = false;
    const qint64 pid = lines[0].trimmed().toLongLong(&ok);
    if (!ok || pid <= 0) return false;
    if (lines[2] != QSysInfo::machineHostName()) return false;
    if (lines.size() > 3 && !lines[3].isEmpty() && lines[3] != QString::fromLatin1(QSysInfo::machineUniqueId()))
        return false;
    if (lines.size() > 4 && !lines[4].isEmpty() && lines[4] != QString::fromLatin1(QSysInfo::bootUniqueId()))
        return false;
    return pid != currentProcessId() && !processAlive(pid);
}

// Dates the lock file by this desk's clock when a test shifts it.
void dateByShiftedClock(QFile &file)
{
    const qint64 shift = wallClockShiftSeconds();
    if (shift != 0) file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(shift), QFileDevice::FileModificationTime);
}

FileResult folderInTheWay(const QString &lockPath)
{
    return FileResult::failure(
        lockPath, FileFault::IsAFolder,
        QStringLiteral("ロックファイル %1 の場所にフォルダがあるため、書き込めません。フォルダを取り除いて下さい").arg(lockPath));
}

} // namespace

QByteArray SharedFileLock::ownerRecord(qint64 pid, const QString &program, const QByteArray &token)
{
    return QStringLiteral("%1\n%2\n%3\n%4\n%5\n")
               .arg(pid)
               .arg(program, QSysInfo::machineHostName(), QString::fromLatin1(QSysInfo::machineUniqueId()),
                    QString::fromLatin1(QSysInfo::bootUniqueId()))
               .toUtf8()
        + token + '\n';
}

// The lease of a held lock: when it was last proven, whether it was found lost, and the thread
// that renews it.
struct SharedFileLock::Lease {
    QMutex renewing; // one renewal at a time
    std::atomic<qint64> provenAtMs{0}; // this desk's clock when the last proof began
    std::atomic<int> lost{0}; // found taken from this desk
    quint32 renewals = 0;
    // The lock file, open while the lock is held: a file server that refuses to rename or delete
    // a file another session holds open (Windows servers, Samba) then keeps every other desk from
    // taking the lock over for as long as this desk's session lives, however long it stalls; the
    // server closes it when the session dies. Renewals are written through it.
    QFile held;
    QMutex stopping;
    QWaitCondition wake;
    bool stop = false;
    std::unique_ptr<QThread> thread;
};

const QString &SharedFileLock::lostReason()
{
    static const QString reason = QStringLiteral("書き込みの途中でこの席が止まっていた間に、ほかの席がロックを引き継いだ可能性があるため、書き込みませんでした");
    return reason;
}

SharedFileLock::SharedFileLock(const QString &filePath)
    : m_lockPath(filePath + QStringLiteral(".lock")), m_lease(std::make_unique<Lease>())
{
    QByteArray token(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(token.data()), 4);
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    m_token = token.toHex();
    m_record = ownerRecord(currentProcessId(), program, m_token);

    QElapsedTimer waited;
    waited.start();
    // The foreign lock as this desk last saw it, and since when (this desk's monotonic clock).
    bool seen = false;
    HostFileInfo seenStamp;
    QByteArray seenBytes; // null until looked inside
    QElapsedTimer seenSince;
    for (;;) {
        const qint64 tryStartedMs = monotonicMs();
        Attempt attempt = tryCreate(kSettleMs);
        if (attempt == Attempt::Held) {
            // Watched by its stamp (which file, its size and date), which costs no open: a share
            // refuses to delete a file while anyone has it open, so looking inside would stand in
            // the owner's way. Only a lock that stays the same a while is read.
            const HostFileInfo stamp = hostFileInfo(m_lockPath);
            if (!seen || stamp.index != seenStamp.index || stamp.size != seenStamp.size
                || stamp.modifiedNs != seenStamp.modifiedNs) {
                seen = stamp.exists;
                seenStamp = stamp;
                seenBytes.clear();
                seenSince.start();
            } else if (seenSince.elapsed() >= kLookInsideMs) {
                const LockLook now = look(m_lockPath);
                if (now.isFolder) {
                    m_result = folderInTheWay(m_lockPath);
                    return;
                }
                if (now.read && now.bytes != seenBytes) {
                    if (!seenBytes.isNull()) seenSince.start(); // rewritten with the same stamp
                    seenBytes = now.bytes;
                }
                if (now.read && (seenSince.elapsed() >= g_staleMs.load() || ownerGoneHere(now.bytes))) {
                    attempt = tryTakeOver(now.bytes);
                    seen = false;
                }
            }
        }
        if (attempt == Attempt::Owned) {
            m_locked = true;
            m_result = FileResult::success(filePath);
            // A lock created fresh: no desk can have watched it before this try began.
            m_lease->provenAtMs = tryStartedMs;
            startRenewing();
            return;
        }
        if (attempt == Attempt::Failed) return;
        if (waited.elapsed() >= g_waitMs.load()) break;
        pause(kLockPollMinMs, kLockPollMaxMs);
    }
    m_result = FileResult::failure(
        filePath, FileFault::Busy,
        QStringLiteral("ほかの席が書き込み中のため、書き込めませんでした。もう一度お試し下さい"
                       "（ロックファイル %1 が %2 秒たっても外れません）")
            .arg(m_lockPath)
            .arg(g_waitMs.load() / 1000.0));
}

SharedFileLock::~SharedFileLock()
{
    release();
}

// Creates the lock file exclusively and writes this desk's record. A file that turns out to
// hold something already is another desk's, created where the share let both creates succeed.
SharedFileLock::Attempt SharedFileLock::tryCreate(int settleMs)
{
    // Kept open once it proves ours, for as long as the lock is held (see Lease::held).
    QFile &file = m_lease->held;
    file.setFileName(m_lockPath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        const int error = lastSystemError();
        const FileFault fault = faultOfSystemError(error);
        // A server hiccup passes: tried again like a lock another desk holds.
        if (fault == FileFault::Busy || fault == FileFault::Network || QFileInfo::exists(m_lockPath)) return Attempt::Held;
        m_result = systemFault(m_lockPath, error, QStringLiteral("ロックファイルを作れません"));
        return Attempt::Failed;
    }
    if (file.size() != 0) {
        file.close();
        return Attempt::Held;
    }
    if (file.write(m_record) != m_record.size() || !flushToStorage(file)) {
        const int error = lastSystemError();
        file.close();
        // Ours and empty or half-written: nobody else can own it.
        removePatiently(m_lockPath, kDeleteRetryMs);
        m_result = systemFault(m_lockPath, error, QStringLiteral("ロックファイルを書けません"));
        return Attempt::Failed;
    }
    dateByShiftedClock(file);
    const Attempt proven = proveOwnership(settleMs);
    if (proven != Attempt::Owned) file.close();
    return proven;
}

// Takes over a stale lock: that very file is renamed aside to a name of this desk's own, which
// only one desk can do; what moved must be what was judged stale (another taker may have put its
// fresh lock there meanwhile: that one is put back where the place is still free). The lock is
// then competed for by exclusive creation like any free lock.
SharedFileLock::Attempt SharedFileLock::tryTakeOver(const QByteArray &staleContent)
{
    holdAt("lock.takeover");
    const QString aside = m_lockPath + QLatin1Char('.') + QString::fromLatin1(m_token) + QStringLiteral(".old");
    if (!renameOver(m_lockPath, aside)) return Attempt::Held;
    const LockLook moved = look(aside);
    if (moved.read && moved.bytes != staleContent && !QFileInfo::exists(m_lockPath)) {
        renameOver(aside, m_lockPath);
        return Attempt::Held;
    }
    removePatiently(aside, kAsideRetryMs);
    if (!moved.read || moved.bytes != staleContent) return Attempt::Held;
    return tryCreate(kTakeOverSettleMs);
}

// The lock is ours when, a moment after writing, it reads back as this desk's record.
SharedFileLock::Attempt SharedFileLock::proveOwnership(int settleMs)
{
    QThread::msleep(unsigned(settleMs));
    return stillHeld() ? Attempt::Owned : Attempt::Held;
}

bool SharedFileLock::stillHeld() const
{
    const LockLook now = look(m_lockPath);
    // A shorter record written over a longer one leaves the longer one's end: the owner is the
    // record the file starts with.
    return now.read && now.bytes.startsWith(m_record);
}

bool SharedFileLock::mayCommit()
{
    Lease *const lease = m_lease.get();
    if (!m_locked || !lease || lease->lost) return false;
    // Proven afresh when the renewals have fallen behind; otherwise read back, for a share that
    // let two desks create the lock at once.
    const bool proven = monotonicMs() - lease->provenAtMs > renewMs() && renew();
    if (!proven && !stillHeld()) lease->lost = 1;
    return !lease->lost && monotonicMs() - lease->provenAtMs <= budgetMs();
}

// Proves the lock afresh: a new counter line after this desk's record, written through a handle
// on the file that holds the record (a desk that took the lock over moved that file aside, so a
// renewal never lands in another desk's lock), then read back by the lock's name.
bool SharedFileLock::renew()
{
    Lease *const lease = m_lease.get();
    if (!lease) return false;
    QMutexLocker locker(&lease->renewing);
    if (lease->lost) return false;
    const qint64 startedMs = monotonicMs();
    holdAt("lock.renew");
    // Where the lock file could not be kept open, each renewal opens it for itself.
    QFile fresh(m_lockPath);
    QFile &file = lease->held.isOpen() ? lease->held : fresh;
    if (!file.isOpen() && !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
        if (faultOfSystemError(lastSystemError()) == FileFault::Missing) lease->lost = 1;
        return false;
    }
    if (!file.seek(0)) return false;
    if (!file.readAll().startsWith(m_record)) {
        lease->lost = 1;
        return false;
    }
    const QByteArray line = QByteArray::number(++lease->renewals).rightJustified(10, '0') + '\n';
    if (!file.seek(m_record.size()) || file.write(line) != line.size() || !flushToStorage(file)) return false;
    dateByShiftedClock(file);
    if (&file == &fresh) file.close();
    if (!stillHeld()) {
        lease->lost = 1;
        return false;
    }
    lease->provenAtMs = std::max<qint64>(lease->provenAtMs, startedMs);
    return true;
}

void SharedFileLock::startRenewing()
{
    Lease *lease = m_lease.get();
    m_lease->thread.reset(QThread::create([this, lease] {
        QMutexLocker locker(&lease->stopping);
        while (!lease->stop && !lease->lost) {
            lease->wake.wait(&lease->stopping, QDeadlineTimer(renewMs()));
            if (lease->stop) break;
            locker.unlock();
            renew();
            locker.relock();
        }
    }));
    m_lease->thread->start();
}

void SharedFileLock::stopRenewing()
{
    if (!m_lease->thread) return;
    {
        QMutexLocker locker(&m_lease->stopping);
        m_lease->stop = true;
        m_lease->wake.wakeAll();
    }
    m_lease->thread->wait();
    m_lease->thread.reset();
    m_lease->held.close();
}

// Deletes the lock file if it still holds this desk's record. It is first renamed aside to a name
// of this desk's own and looked at there: a lock another desk took over in the meantime is put
// back and never deleted. Where the rename is refused for a while (a share refuses it while
// another desk has the file open), the lock is deleted by its name once it still reads as ours;
// a file that still cannot go is reported by its path.
void SharedFileLock::release()
{
    if (!m_locked) return;
    stopRenewing();
    m_locked = false;
    // Not read first: the look at the file moved aside is the proof, and a lock that turns out to
    // be another desk's goes back at once.
    holdAt("lock.release");
    const QString aside = m_lockPath + QLatin1Char('.') + QString::fromLatin1(m_token) + QStringLiteral(".old");
    QElapsedTimer clock;
    clock.start();
    bool moved = false;
    while (!(moved = renameOver(m_lockPath, aside)) && QFileInfo::exists(m_lockPath) && clock.elapsed() < kDeleteRetryMs)
        QThread::msleep(unsigned(QRandomGenerator::global()->bounded(1, 6)));
    if (moved) {
        const LockLook there = look(aside);
        if (there.read && !there.bytes.startsWith(m_record)) {
            // Another desk's lock: back where it was, unless a newer lock stands there already.
            if (!QFileInfo::exists(m_lockPath)) renameOver(aside, m_lockPath);
            else removePatiently(aside, kAsideRetryMs);
            return;
        }
        if (removePatiently(aside, kAsideRetryMs)) return;
    } else {
        if (!QFileInfo::exists(m_lockPath) || !stillHeld() || removePatiently(m_lockPath, kDeleteRetryMs)) return;
    }
    const QString stuck = QFileInfo::exists(aside) ? aside : m_lockPath;
    std::fprintf(stderr, "%s\n",
                 qPrintable(QStringLiteral("ロックファイル %1 を削除できませんでした。ほかの席が開いたままの可能性があります").arg(stuck)));
}

void setLockTimesForTesting(int staleMs, int waitMs)
{
    g_staleMs = staleMs < 0 ? kStaleLockMs : staleMs;
    g_waitMs = waitMs < 0 ? kLockWaitMs : waitMs;
}

} // namespace kz
