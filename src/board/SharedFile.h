#pragma once
// The protocol every writer of a shared file follows, so that desks sharing one folder never
// lose each other's changes: a lock file next to the file, a re-read before the change, an atomic
// replace with an in-place fallback; and a read that rides out a file being rewritten.

#include "board/FileResult.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QLockFile;

namespace kz {

// Holds "<file>.lock" while alive. Waits a bounded time (a few seconds) for another desk's lock;
// a lock whose owner died is taken over after its stale time, never waited on forever.
class SharedFileLock {
public:
    explicit SharedFileLock(const QString &filePath);
    ~SharedFileLock();
    SharedFileLock(const SharedFileLock &) = delete;
    SharedFileLock &operator=(const SharedFileLock &) = delete;

    // The lock is held; otherwise result() says why not.
    bool locked() const;
    FileResult result() const;

private:
    std::unique_ptr<QLockFile> m_lock;
    FileResult m_result;
};

// Reads a whole file. A missing file is a failure whose reason says so; exists is set false.
FileResult readWholeFile(const QString &path, QByteArray &out, bool *exists = nullptr);

// Replaces the file's content with the bytes: a temporary file in the same folder renamed over
// it; where the rename is refused, the file is overwritten in place. Never leaves the file
// missing because of us. Refuses a path that is a symbolic link.
FileResult replaceFileContent(const QString &path, const QByteArray &bytes);

// Why a file in a shared folder could not be written, in words for the office: the folder gone,
// mounted read-only or full; otherwise the given text.
QString writeFaultReason(const QString &path, const QString &otherwise);

// Test seam: when set, the atomic replace is treated as refused, so the in-place fallback runs.
void setAtomicReplaceRefusedForTesting(bool refused);

} // namespace kz
