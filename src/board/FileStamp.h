#pragma once
// FileStamp — what the file system says about a file without reading it: which file it is
// (volume and file index), its size and its modification time in nanoseconds. Two equal stamps mean
// the file has not been written since, as far as the file system can tell; the refresh uses this
// to skip reading shared files that no desk has changed.

#include "board/HostFiles.h"

#include <QString>
#include <QtGlobal>

namespace kz {

struct FileStamp {
    bool exists = false;
    quint64 volume = 0;
    quint64 index = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0; // nanoseconds since the epoch

    // The stamp of a file by its path, or by the same path already in the host's form (the form
    // a refresh keeps, so that a tick costs one look at the file and no conversion).
    static FileStamp of(const QString &path) { return of(HostPath(path)); }
    static FileStamp of(const HostPath &path);

    // The same file: same volume and file index (a file replaced by a rename is another file).
    bool sameFile(const FileStamp &other) const
    {
        return exists && other.exists && volume == other.volume && index == other.index;
    }
    bool operator==(const FileStamp &other) const = default;
};

// This desk's wall clock in nanoseconds since the epoch, on the same scale as modifiedNs (shifted
// when a test runs the desk's clock ahead or behind: setWallClockShiftForTesting in SharedLock.h).
qint64 nowNs();
// A clock that only goes forward, in nanoseconds from an arbitrary start: for how long something
// has been seen, whatever the wall clocks of this desk and the file server say.
qint64 steadyNs();
// The test shift of this desk's wall clock, in seconds (0 outside tests).
qint64 wallClockShiftSeconds();

// File systems keep modification times in steps (a clock tick, or two seconds on FAT shares), so a
// file written again within the same step with the same size keeps its stamp. A stamp is only
// trusted once no write can still give it again: when it has been seen unchanged for
// kUnsettledNs (the step has then passed on the server whatever its clock says), or when its
// modification time is older than that by more than any desk's clock can be off the server's
// (kClockAllowanceNs: a Windows domain refuses desks off by more than five minutes). Until then a
// file is read again at each look.
inline constexpr qint64 kUnsettledNs = 3'000'000'000;
inline constexpr qint64 kClockAllowanceNs = 600'000'000'000;
inline bool settled(const FileStamp &stamp, qint64 takenAtNs, qint64 seenForNs = 0)
{
    return stamp.exists
        && (seenForNs >= kUnsettledNs || takenAtNs - stamp.modifiedNs >= kUnsettledNs + kClockAllowanceNs);
}

// What a reader that reads a file again only when it may have changed knows of it: the stamp taken
// before its last read, since when (steady clock) that stamp has been seen, and whether the stamp
// was settled then. A read that followed a settled stamp read the file as it stays while the stamp
// does, so the file is not read again until its stamp changes; a missing file is trusted to stay
// missing until a stamp says otherwise.
struct SeenStamp {
    bool valid = false;
    FileStamp stamp;
    qint64 firstSeenNs = 0; // steady clock: when this stamp was first seen
    bool trusted = false;   // the stamp was settled (or the file missing) when taken

    // Whether the file, whose stamp is `now`, needs no read: it is the stamp of a trusted read.
    bool unchanged(const FileStamp &now) const { return valid && trusted && stamp == now; }
    // What a read leaves that followed taking the stamp `now` at takenAtNs on this desk's wall clock
    // and steadyAtNs on the steady clock.
    SeenStamp afterRead(const FileStamp &now, qint64 takenAtNs, qint64 steadyAtNs) const
    {
        const qint64 first = valid && stamp == now ? firstSeenNs : steadyAtNs;
        return {true, now, first, !now.exists || settled(now, takenAtNs, steadyAtNs - first)};
    }
};

} // namespace kz
