#include "board/MemoFile.h"

#include "board/DataFiles.h"
#include "board/HoldPoints.h"
#include "board/HostFiles.h"
#include "board/OwnWrites.h"
#include "board/SharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <optional>

namespace kz {

namespace {

void putInt16(char *at, qint16 value)
{
    qToLittleEndian<qint16>(value, at);
}

qint16 getInt16(const char *at)
{
    return qFromLittleEndian<qint16>(at);
}

constexpr int kStatusWidth = 2; // the status field at the start of a record
const QByteArray kUnreadStatus("\x01\x00", 2);
const QByteArray kDeletedStatus("\x00\x00", 2);

// The memo file of a name, opened for reading and writing. Only an append creates it, empty,
// when it is missing: a scan or a status change finds a missing file with no records (missing()),
// so that reading never leaves a file behind (a desk without its folder set would otherwise make
// ".mem" and its user's file in its own working directory). A name that cannot be a file name and
// a path that is a symbolic link are refused. A scan that only reads takes the file read-only
// where it cannot be written (a share mounted read-only), so the user still learns of the memos
// waiting there.
class OpenMemo {
public:
    enum class Use { Append, Change, Scan };
    OpenMemo(const BoardState &s, const DeskPaths &desk, const QString &name, Use use)
    {
        const MemoPath where = memoFilePath(s, desk, name);
        path = where.path;
        if (!where.ok()) {
            result = where.error;
            return;
        }
        if (isLink(path)) {
            result = FileResult::failure(path, QStringLiteral("シンボリックリンクの伝言ファイルは開きません"));
            return;
        }
        file.setFileName(path);
        // Unbuffered: a write the disk refuses is refused at once, with nothing left to go later.
        const QIODevice::OpenMode mode = QIODevice::Unbuffered | (use == Use::Append ? QIODevice::NotOpen : QIODevice::ExistingOnly);
        // An append or a change (under the lock) rides out a server hiccup; a scan, which the
        // refresh repeats anyway, does not.
        const ReadPatience patience = use == Use::Scan ? ReadPatience::Once : ReadPatience::Hiccups;
        int error = 0;
        if (openPatiently(file, QIODevice::ReadWrite | mode, patience, error)
            || (use == Use::Scan && openPatiently(file, QIODevice::ReadOnly | mode, patience, error))) {
            result = FileResult::success(path);
        } else {
            if (use != Use::Append && !QFileInfo::exists(path) && QFileInfo(path).absoluteDir().exists()) {
                // No memo yet; a folder that cannot be reached stays a failure.
                m_missing = true;
                result = FileResult::success(path);
            } else {
                result = systemFault(path, error, QStringLiteral("伝言ファイルを開けません"));
            }
        }
    }
    bool ok() const { return result.ok; }
    bool missing() const { return m_missing; } // no such file: no records
    // Asked of the file server afresh: a share's client may still give the length it saw before
    // another computer's append, and a memo written there would then be written over.
    qint32 wholeRecords() { return m_missing ? 0 : qint32(std::max<qint64>(currentSize(file), 0) / MemoRecord::kSize); }
    static qint64 offsetOf(qint32 n) { return qint64(n - 1) * MemoRecord::kSize; }

    // Writes bytes at the start of record n; false (with the reason in result) when refused.
    bool writeAt(qint32 n, const QByteArray &bytes)
    {
        if (file.seek(offsetOf(n)) && file.write(bytes) == bytes.size() && flushToStorage(file)) return true;
        result = systemFault(path, lastSystemError(), QStringLiteral("伝言ファイルに書き込めません"));
        return false;
    }

    QString path;
    QFile file;
    FileResult result;

private:
    bool m_missing = false;
};

// The same, for the operations that change a file: under the file's lock.
struct LockedMemo {
    LockedMemo(const BoardState &s, const DeskPaths &desk, const QString &name, OpenMemo::Use use)
    {
        const MemoPath where = memoFilePath(s, desk, name);
        if (!where.ok()) {
            result = where.error;
            return;
        }
        noteOwnWrite(where.path);
        lock.emplace(where.path);
        if (!lock->locked()) {
            result = lock->result();
            return;
        }
        memo.emplace(s, desk, name, use);
        result = memo->result;
    }
    bool ok() const { return result.ok; }

    std::optional<SharedFileLock> lock;
    std::optional<OpenMemo> memo;
    FileResult result;
};

FileResult lockLost(const QString &path)
{
    return FileResult::failure(path, FileFault::Busy, SharedFileLock::lostReason());
}

// Sets the status of every record from `first` to `last` (whole records only), each write only
// while this desk may still commit under the lock.
FileResult writeStatus(LockedMemo &locked, qint32 first, qint32 last, const QByteArray &status)
{
    for (qint32 n = first; n <= last; ++n) {
        if (!locked.lock->mayCommit()) return lockLost(locked.memo->path);
        holdAt("memo.status");
        if (!locked.memo->writeAt(n, status)) return locked.memo->result;
    }
    return FileResult::success(locked.memo->path);
}

// Record n of the memo file as it reads now, through a fresh open (what another desk would read).
QByteArray recordAt(const QString &path, qint32 n)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(OpenMemo::offsetOf(n))) return {};
    return file.read(MemoRecord::kSize);
}

// Whether records `after`+1 to `last` hold `bytes`, their status aside: the recipient's desk may
// already have read and deleted the memo.
bool holdsRecord(const QString &path, qint32 after, qint32 last, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(OpenMemo::offsetOf(after + 1))) return false;
    const QByteArray read = file.read(qint64(last - after) * MemoRecord::kSize);
    const QByteArrayView wanted = QByteArrayView(bytes).sliced(kStatusWidth);
    bool held = false;
    forEachRecord(read, [&](qint32, const char *data) {
        held = QByteArrayView(data + kStatusWidth, MemoRecord::kSize - kStatusWidth) == wanted;
        return !held;
    });
    return held;
}

// How often a memo is tried when its read-back does not show it, and the pause between tries.
constexpr int kAppendTries = 3;
std::atomic<int> g_appendPauseMs{100};
std::atomic<int> g_readBackFaults{0};

// Whether the test seam asks for this read-back to fail.
bool readBackFault()
{
    for (int left = g_readBackFaults.load(); left > 0;)
        if (g_readBackFaults.compare_exchange_weak(left, left - 1)) return true;
    return false;
}

} // namespace

void setMemoReadBackFaultsForTesting(int count, int pauseMs)
{
    g_readBackFaults = count;
    g_appendPauseMs = pauseMs < 0 ? 100 : pauseMs;
}

cp932::EncodeResult MemoRecord::toBytes() const
{
    cp932::EncodeResult out;
    out.bytes = QByteArray(kSize, ' ');
    char *data = out.bytes.data();
    putInt16(data, status);
    putInt16(data + kKindAt, kind);
    putInt16(data + kContactAt, contact);
    putInt16(data + kRequestAt, request);
    const struct {
        const QString &text;
        int at, width;
    } fields[] = {
        {recipient, kRecipientAt, kRecipientWidth}, {dateText, kDateAt, kDateWidth},
        {timeText, kTimeAt, kTimeWidth},            {taker, kTakerAt, kTakerWidth},
        {caller, kCallerAt, kCallerWidth},          {message, kMessageAt, kMessageWidth},
    };
    for (const auto &f : fields) {
        const cp932::EncodeResult field = cp932::encodeField(f.text, f.width);
        if (!field.ok()) return field;
        out.bytes.replace(f.at, f.width, field.bytes);
    }
    return out;
}

MemoRecord MemoRecord::fromBytes(const char *data)
{
    MemoRecord r;
    r.status = getInt16(data);
    r.recipient = cp932::decode(data + kRecipientAt, kRecipientWidth);
    r.dateText = cp932::decode(data + kDateAt, kDateWidth);
    r.timeText = cp932::decode(data + kTimeAt, kTimeWidth);
    r.taker = cp932::decode(data + kTakerAt, kTakerWidth);
    r.kind = getInt16(data + kKindAt);
    r.contact = getInt16(data + kContactAt);
    r.request = getInt16(data + kRequestAt);
    r.caller = cp932::decode(data + kCallerAt, kCallerWidth);
    r.message = cp932::decode(data + kMessageAt, kMessageWidth);
    return r;
}

qint16 MemoRecord::statusOf(const char *data)
{
    return getInt16(data);
}

MemoStamp memoStamp(const QDateTime &at)
{
    return {at.toString(QStringLiteral("yyyy/MM/dd")), at.toString(QStringLiteral("H:mm:ss"))};
}

MemoPath memoFilePath(const BoardState &s, const DeskPaths &desk, const QString &name)
{
    const QString path = desk.sharedFile(s.dataFolder, name + QStringLiteral(".mem"));
    const QString unsafe = unsafeNameReason(name);
    if (!unsafe.isEmpty()) return {path, FileResult::failure(name, unsafe)};
    return {path, FileResult::success(path)};
}

void countUnread(BoardState &s, const DeskPaths &desk)
{
    s.hasUnread = 0;
    const UnreadScan scan = scanUnread(s, desk, 1);
    if (scan.unread > 0) s.hasUnread = 1;
}

UnreadScan scanUnread(const BoardState &s, const DeskPaths &desk, qint32 from)
{
    UnreadScan scan;
    OpenMemo memo(s, desk, s.userName, OpenMemo::Use::Scan);
    if (!memo.ok()) return scan;
    if (memo.missing()) {
        scan.ok = true; // no file yet: no memos
        return scan;
    }
    const qint64 start = OpenMemo::offsetOf(std::max<qint32>(from, 1));
    const qint64 size = memo.file.size();
    scan.records = qint32(size / MemoRecord::kSize);
    if (start < size) {
        if (!memo.file.seek(start)) return scan;
        const QByteArray bytes = memo.file.read(size - start);
        if (memo.file.error() != QFileDevice::NoError) return scan;
        // The file may have grown since its size was taken: count whole records of what was read.
        scan.records = qint32((start + bytes.size()) / MemoRecord::kSize);
        forEachRecord(bytes, [&](qint32, const char *data) {
            if (MemoRecord::statusOf(data) == 1) ++scan.unread;
        });
    }
    scan.ok = true;
    return scan;
}

FileResult appendMemo(const BoardState &s, const DeskPaths &desk, const QString &recipient,
                      const MemoRecord &record)
{
    const MemoPath where = memoFilePath(s, desk, recipient);
    if (!where.ok()) return where.error;
    const cp932::EncodeResult bytes = record.toBytes();
    if (!bytes.ok())
        return FileResult::failure(where.path, cp932::unstorableMessage(*bytes.unencodable));
    // Said only once the memo may be stored: a user who sends it again would send it twice.
    const FileResult unconfirmed = FileResult::failure(
        where.path, FileFault::Content,
        QStringLiteral("伝言を書き込みましたが、読み返して確かめられませんでした。伝言は送られている可能性があります。"
                       "送り直す前に、相手の伝言に届いているか確かめて下さい"));
    // The records the file held before this memo was first written: once written, the memo can
    // only stand after them, so a later try looks there before it writes the memo again.
    std::optional<qint32> writtenAfter;
    for (int attempt = 0; attempt < kAppendTries; ++attempt) {
        if (attempt > 0) QThread::msleep(unsigned(g_appendPauseMs.load()));
        LockedMemo locked(s, desk, recipient, OpenMemo::Use::Append);
        // Once a try has written, no failure may read as "not sent": the memo may be stored.
        if (!locked.ok()) return writtenAfter ? unconfirmed : locked.result;
        if (writtenAfter && holdsRecord(where.path, *writtenAfter, locked.memo->wholeRecords(), bytes.bytes))
            return FileResult::success(where.path);
        // The last check, then the number from the length the server has now, then the write: a
        // desk stalled between them has its lock kept for it (see SharedLock.h), so no other desk
        // can have appended meanwhile. A partial record at the end is written over.
        if (!locked.lock->mayCommit()) {
            if (writtenAfter) return unconfirmed;
            continue;
        }
        const qint32 records = locked.memo->wholeRecords();
        const qint32 n = records + 1;
        holdAt("memo.write");
        if (!locked.memo->writeAt(n, bytes.bytes)) {
            // A full disk can take part of the record: cut the file back, so that no half memo
            // stands at its end.
            locked.memo->file.resize(OpenMemo::offsetOf(n));
            return writtenAfter ? unconfirmed : locked.memo->result;
        }
        if (!writtenAfter) writtenAfter = records;
        // Sent only once read back: a share may lose what it took, and one that let two desks hold
        // the lock at once may have let another desk write the same record. A read-back can also
        // fail while the record is stored (a share's view lagging behind its writes): the next try
        // then finds it, and does not store the memo twice.
        if (readBackFault()) continue;
        if (locked.lock->stillHeld() && recordAt(where.path, n) == bytes.bytes) return FileResult::success(where.path);
    }
    return writtenAfter ? unconfirmed : lockLost(where.path);
}

FindResult findNextUnread(const BoardState &s, const DeskPaths &desk, qint32 after)
{
    FindResult found;
    OpenMemo memo(s, desk, s.userName, OpenMemo::Use::Scan);
    if (!memo.ok()) return found;
    if (memo.missing()) {
        found.outcome = FindResult::Outcome::EndOfFile;
        return found;
    }
    const QByteArray bytes = memo.file.readAll();
    if (memo.file.error() != QFileDevice::NoError) return found;
    found.outcome = FindResult::Outcome::EndOfFile;
    forEachRecord(bytes, [&](qint32 n, const char *data) {
        found.lastRead = n;
        if (MemoRecord::statusOf(data) != 1 || n <= after) return true;
        found.outcome = FindResult::Outcome::Found;
        found.record = MemoRecord::fromBytes(data);
        return false;
    });
    return found;
}

FileResult deleteMemo(const BoardState &s, const DeskPaths &desk, qint32 n)
{
    LockedMemo locked(s, desk, s.userName, OpenMemo::Use::Change);
    if (!locked.ok()) return locked.result;
    if (n < 1 || n > locked.memo->wholeRecords())
        return FileResult::failure(locked.memo->path,
                                   QStringLiteral("%1 件目の伝言はもうありません（ファイルが短くなっています）").arg(n));
    return writeStatus(locked, n, n, kDeletedStatus);
}

FileResult restoreAllMemos(const BoardState &s, const DeskPaths &desk)
{
    LockedMemo locked(s, desk, s.userName, OpenMemo::Use::Change);
    if (!locked.ok()) return locked.result;
    return writeStatus(locked, 1, locked.memo->wholeRecords(), kUnreadStatus);
}

FileResult deleteAllMemos(const BoardState &s, const DeskPaths &desk)
{
    const MemoPath where = memoFilePath(s, desk, s.userName);
    if (!where.ok()) return where.error;
    noteOwnWrite(where.path);
    const QFileInfo info(where.path);
    if (isLink(where.path))
        return FileResult::failure(where.path, QStringLiteral("シンボリックリンクの伝言ファイルは削除しません"));
    if (!info.exists()) return FileResult::failure(where.path, FileFault::Missing, QStringLiteral("伝言ファイルはもうありません"));
    SharedFileLock lock(where.path);
    if (!lock.locked()) return lock.result();
    if (!lock.mayCommit()) return lockLost(where.path);
    QFile file(where.path);
    if (!file.remove()) return systemFault(where.path, lastSystemError(), QStringLiteral("伝言ファイルを削除できません"));
    return FileResult::success(where.path);
}

void countUnread() { countUnread(boardState(), processDesk()); }
FileResult appendMemo(const QString &recipient, const MemoRecord &record)
{
    return appendMemo(boardState(), processDesk(), recipient, record);
}
FindResult findNextUnread(qint32 after) { return findNextUnread(boardState(), processDesk(), after); }
FileResult deleteMemo(qint32 n) { return deleteMemo(boardState(), processDesk(), n); }
FileResult restoreAllMemos() { return restoreAllMemos(boardState(), processDesk()); }
FileResult deleteAllMemos() { return deleteAllMemos(boardState(), processDesk()); }

} // namespace kz
