#pragma once
// The protocol every writer of a shared file follows, so that desks sharing one folder never
// lose each other's changes: a lock file next to the file (SharedLock.h), a re-read before the
// change, an atomic replace with an in-place fallback, each write read back; and a read that
// rides out a file being replaced.

#include "board/FileResult.h"
#include "board/SharedLock.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace kz {

// How an open treats a failure.
enum class ReadPatience {
    Once,    // report at once: a file that may well not be there (a desk's own settings), or one
             // already known to be unreachable
    RideOut, // a file that was there a moment ago: a replace under way (some shares delete and
             // then rename) or a sharing refusal is tried again for up to a second, an I/O error
             // of the file server (which some clients give for seconds after a hiccup) for up to
             // six seconds; a missing file whose lock another desk holds, for as long
    UnderOwnLock, // the same, for a desk that holds the file's lock itself
    Hiccups,      // a file never replaced (a memo file): only sharing refusals and I/O errors pass
};

// Opens the file, trying again as the patience says; false when it stays refused, with the
// system's error code of the last try in `error`.
bool openPatiently(QFile &file, QIODevice::OpenMode mode, ReadPatience patience, int &error);

// Deletes a file, trying again where the share refuses for a while: for busyMs while another
// desk holds it open (a share refuses to delete such a file), for some seconds of I/O errors.
// True when the file is gone.
bool removePatiently(const QString &path, int busyMs = 500);

// Reads a whole file. A missing file is a failure whose reason says so (fault Missing); exists is
// set false then.
FileResult readWholeFile(const QString &path, QByteArray &out, bool *exists = nullptr,
                         ReadPatience patience = ReadPatience::Once);

// Replaces the file's content with the bytes: a temporary file "<file>.<tag>.tmp" in the same
// folder renamed over it; where the rename is refused, the file is overwritten in place. Either
// way the file is read back and must hold the bytes. Never leaves the file missing because of us.
// Refuses a path that is a symbolic link. Given the file's lock, asks it immediately before the
// rename and before the write in place whether this desk may still commit; when not, writes
// nothing and fails with SharedFileLock::lostReason().
FileResult replaceFileContent(const QString &path, const QByteArray &bytes, SharedFileLock *lock = nullptr);

// The temporary files of replaces that never finished next to the file ("<file>.<tag>.tmp": a
// desk that died or lost its lock half-way, or a share that lost the file on the way), newest
// first. None of them is ever put in the file's place on its own: nothing proves it is newer than
// what later saves acknowledged.
QStringList leftoverReplaces(const QString &path);
// Deletes them: only under the file's lock, with the file there (a desk that holds the lock has
// no replace of its own under way, and one that lost its lock then finds its rename refused).
void removeLeftoverReplaces(const QString &path);

// Test seams: when set, the atomic replace is treated as refused, so the in-place fallback runs;
// the pause between the tries of a read that rides out a missing file (below 0: the real one).
void setAtomicReplaceRefusedForTesting(bool refused);
void setRideOutPauseForTesting(int ms);

} // namespace kz
