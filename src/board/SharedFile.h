#pragma once
// The protocol every writer of a shared file follows, so that desks sharing one folder never
// lose each other's changes: a lock file next to the file (SharedLock.h), a re-read before the
// change, an atomic replace with an in-place fallback, each write read back; and a read that
// rides out a file being replaced.

#include "board/FileResult.h"
#include "board/SharedLock.h"

#include <QByteArray>
#include <QString>

namespace kz {

// How a read treats a file it cannot open.
enum class ReadPatience {
    Once,    // report at once: a file that may well not be there (a desk's own settings)
    RideOut, // a file that was there a moment ago: a replace under way (some shares delete and
             // then rename) or a sharing refusal is tried again for up to a second first
};

// Reads a whole file. A missing file is a failure whose reason says so (fault Missing); exists is
// set false then.
FileResult readWholeFile(const QString &path, QByteArray &out, bool *exists = nullptr,
                         ReadPatience patience = ReadPatience::Once);

// Replaces the file's content with the bytes: a temporary file in the same folder renamed over
// it; where the rename is refused, the file is overwritten in place. Either way the file is read
// back and must hold the bytes. Never leaves the file missing because of us. Refuses a path that
// is a symbolic link.
FileResult replaceFileContent(const QString &path, const QByteArray &bytes);

// Test seams: when set, the atomic replace is treated as refused, so the in-place fallback runs;
// the pause between the tries of a read that rides out a missing file (below 0: the real one).
void setAtomicReplaceRefusedForTesting(bool refused);
void setRideOutPauseForTesting(int ms);

} // namespace kz
