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

// The wall clock in nanoseconds since the epoch, on the same scale as modifiedNs.
qint64 nowNs();

// A stamp is only trusted when the file was last written well before it was taken: file systems
// keep modification times in steps (a clock tick, or two seconds on FAT shares), so a file
// written again within the same step with the same size would keep its stamp. Within this window
// after its modification time a stamp is "unsettled" and the file is read again next time.
inline constexpr qint64 kUnsettledNs = 3'000'000'000;
inline bool settled(const FileStamp &stamp, qint64 takenAtNs)
{
    return stamp.exists && takenAtNs - stamp.modifiedNs >= kUnsettledNs;
}

} // namespace kz
