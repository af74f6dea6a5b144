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

// Replaces the file's content with the bytes: a temporary file in the same folder renamed over
// it; where the rename is refused, the file is overwritten in place. Either way the file is read
// back and must hold the bytes. Never leaves the file missing because of us. Refuses a path that
// is a symbolic link.
FileResult replaceFileContent(const QString &path, const QByteArray &bytes);

// Puts back a file that a replace lost on the way (a share that deleted the old file and then
// failed to rename the new one in): the newest "<file>.<tag>.tmp" next to it becomes the file and
// older ones go. Only under the file's lock, with the file missing. True when one was put back.
bool recoverLostReplace(const QString &path);
// Whether such a file lies next to it.
bool hasLostReplace(const QString &path);

// Test seams: when set, the atomic replace is treated as refused, so the in-place fallback runs;
// the pause between the tries of a read that rides out a missing file (below 0: the real one).
void setAtomicReplaceRefusedForTesting(bool refused);
void setRideOutPauseForTesting(int ms);

} // namespace kz
