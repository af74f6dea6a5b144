#pragma once
// OwnWrites — the shared and local files this process has written (or tried to write) since it
// started, so that a refresh that skips unchanged files never trusts a stamp across a change made
// by its own desk: a file rewritten in place within one step of the file system's clock can keep
// its size and modification time.

#include <QString>
#include <QtGlobal>

namespace kz {

// Notes a write to the file at this host path: every save and memo change calls it, whether the
// write succeeded or not (a failed save may leave BoardState ahead of the file).
void noteOwnWrite(const QString &path);

// Grows with every noted write; 0 before the first.
quint64 ownWriteSerial();

// The serial of the last noted write to the path, 0 when this process never wrote it.
quint64 lastOwnWrite(const QString &path);

} // namespace kz
