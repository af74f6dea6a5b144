#include "board/RefreshCache.h"

#include "board/DataFiles.h"
#include "board/MemoFile.h"
#include "board/OwnWrites.h"

namespace kz {

namespace {

// The safety net: every this many timer ticks the refresh reads every file whatever its stamp.
constexpr int kTicksPerFullRead = 10;

} // namespace

bool RefreshCache::Seen::unchanged(const QString &atPath, const FileStamp &now) const
{
    if (!stamp.unchanged(now) || path != atPath) return false;
    return ownWriteSerial() == ownSerial || lastOwnWrite(path) <= ownSerial;
}

RefreshCache::Seen RefreshCache::seen(const Seen &before, const QString &path, const FileStamp &stamp,
                                      qint64 takenAtNs, qint64 steadyAtNs, quint64 serial)
{
    const SeenStamp atPath = before.path == path ? before.stamp : SeenStamp{};
    return {path, atPath.afterRead(stamp, takenAtNs, steadyAtNs), serial};
}

void RefreshCache::timerTick()
{
    if (++m_ticks % kTicksPerFullRead == 0) forgetAll();
}

void RefreshCache::forgetAll()
{
    m_folder = {};
    m_persons = {};
    m_memo = {};
}

const RefreshCache::Paths &RefreshCache::paths(const BoardState &s, const DeskPaths &desk)
{
    Paths &p = m_paths;
    if (p.valid && p.workDir == desk.workDir && p.dataFolder == s.dataFolder && p.userName == s.userName)
        return p;
    p.valid = true;
    p.workDir = desk.workDir;
    p.dataFolder = s.dataFolder;
    p.userName = s.userName;
    p.pathFile = desk.localFile(QStringLiteral("pathfile.dat"));
    p.personsFile = desk.sharedFile(s.dataFolder, QStringLiteral("person.dat"));
    const MemoPath memo = memoFilePath(s, desk, s.userName);
    p.memoUsable = memo.ok();
    p.memoFile = memo.ok() ? memo.path : QString();
    p.pathFileHost = HostPath(p.pathFile);
    p.personsFileHost = HostPath(p.personsFile);
    p.memoFileHost = HostPath(p.memoFile);
    return p;
}

FileResult RefreshCache::loadDataFolder(BoardState &s, const DeskPaths &desk)
{
    const Paths &p = paths(s, desk);
    const QString path = p.pathFile;
    const quint64 serial = ownWriteSerial();
    const qint64 takenAt = nowNs();
    const qint64 steadyAt = steadyNs();
    const FileStamp stamp = FileStamp::of(p.pathFileHost);
    // A dataFolder changed in the record without a save is put back by a read, as before.
    if (m_folder.unchanged(path, stamp) && s.dataFolder == m_folderValue) return FileResult::success(path);

    ++m_reads.dataFolder;
    const FileResult r = kz::loadDataFolder(s, desk);
    if (r) {
        m_folder = seen(m_folder, path, stamp, takenAt, steadyAt, serial);
        m_folderValue = s.dataFolder;
    } else {
        m_folder = {};
    }
    return r;
}

RefreshCache::PersonsLoad RefreshCache::loadPersons(BoardState &s, const DeskPaths &desk)
{
    const Paths &p = paths(s, desk);
    const QString path = p.personsFile;
    const quint64 serial = ownWriteSerial();
    const qint64 takenAt = nowNs();
    const qint64 steadyAt = steadyNs();
    const FileStamp stamp = FileStamp::of(p.personsFileHost);
    if (m_persons.unchanged(path, stamp) && s.personCount == m_personCount)
        return {FileResult::success(path), false, false};

    ++m_reads.persons;
    const qint16 countBefore = s.personCount;
    const TextList namesBefore = s.personNames;
    const TextList placesBefore = s.personPlaces;
    PersonsLoad load;
    load.result = kz::loadPersons(s, desk);
    load.read = true;
    load.changed = s.personCount != countBefore || s.personNames != namesBefore || s.personPlaces != placesBefore;
    if (load.result) {
        m_persons = seen(m_persons, path, stamp, takenAt, steadyAt, serial);
        m_personCount = s.personCount;
    } else {
        m_persons = {};
    }
    return load;
}

RefreshCache::MemoCount RefreshCache::memoCount() const
{
    if (!m_memo.stamp.valid) return {};
    return {m_memoScanned, m_memoUnread};
}

void RefreshCache::countUnread(BoardState &s, const DeskPaths &desk)
{
    const Paths &p = paths(s, desk);
    if (!p.memoUsable) {
        s.hasUnread = 0;
        m_memo = {};
        return;
    }
    const QString path = p.memoFile;
    const quint64 serial = ownWriteSerial();
    const qint64 takenAt = nowNs();
    const qint64 steadyAt = steadyNs();
    const FileStamp stamp = FileStamp::of(p.memoFileHost);

    if (m_memo.unchanged(path, stamp)) {
        s.hasUnread = m_memoUnread > 0 ? 1 : 0;
        return;
    }
    // Other desks only append to this file and this desk's own changes are noted, so a file that
    // grew is read from its first record not yet scanned.
    const bool appendedOnly = m_memo.stamp.valid && m_memo.path == path && stamp.sameFile(m_memo.stamp.stamp)
        && stamp.size > m_memo.stamp.stamp.size && lastOwnWrite(path) <= m_memo.ownSerial;
    if (appendedOnly) {
        ++m_reads.memoTail;
        const UnreadScan tail = scanUnread(s, desk, m_memoScanned + 1);
        if (tail.ok && tail.records >= m_memoScanned) {
            m_memoScanned = tail.records;
            m_memoUnread += tail.unread;
            m_memo = seen(m_memo, path, stamp, takenAt, steadyAt, serial);
            s.hasUnread = m_memoUnread > 0 ? 1 : 0;
            return;
        }
    }

    ++m_reads.memoFull;
    const UnreadScan whole = scanUnread(s, desk, 1);
    s.hasUnread = whole.unread > 0 ? 1 : 0;
    if (whole.ok) {
        m_memo = seen(m_memo, path, stamp, takenAt, steadyAt, serial);
        m_memoScanned = whole.records;
        m_memoUnread = whole.unread;
    } else {
        m_memo = {};
    }
}

QString RefreshCache::dataFolderFile(const BoardState &s, const DeskPaths &desk)
{
    return paths(s, desk).pathFile;
}

QString RefreshCache::personsFile(const BoardState &s, const DeskPaths &desk)
{
    return paths(s, desk).personsFile;
}

QString RefreshCache::memoFile(const BoardState &s, const DeskPaths &desk)
{
    return paths(s, desk).memoFile;
}

} // namespace kz
