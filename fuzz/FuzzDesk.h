#pragma once
// The fuzzers' desk: a folder for the files each input is written to, in memory where the host
// has one, since every input is written, locked and synced to disk.

#include <QDir>
#include <QTemporaryDir>

inline QTemporaryDir &fuzzDeskDir()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/kazamiban-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/kazamiban-fuzz-XXXXXX"));
    return dir;
}
