#include "board/SharedFile.h"

#include "board/HostFiles.h"
#include "board/OwnWrites.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <atomic>

namespace kz {

namespace {

// A file that was there a moment ago and cannot be opened is tried again this often over this
// long before it counts as missing.
constexpr int kRideOutMs = 1000;
constexpr int kRideOutPauseMs = 20;
std::atomic_int g_rideOutPauseMs = kRideOutPauseMs;

std::atomic_bool g_atomicReplaceRefused = false;

const QString kCannotWrite = QStringLiteral("書き込めません");

// Overwrites the file where it stands. It is emptied first, so that a desk reading meanwhile meets
// a file that ends early, which readers ride out, and never the new start followed by the old end.
// When the write fails (a full disk) the old bytes, which fitted before, are put back.
FileResult overwriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return systemFault(path, lastSystemError(), kCannotWrite);
    const QByteArray before = file.readAll();
    if (file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size() && flushToStorage(file))
        return FileResult::success(path);
    const int error = lastSystemError();
    if (file.resize(0) && file.seek(0)) file.write(before);
    return systemFault(path, error, kCannotWrite);
}

// Whether the file holds exactly these bytes: a network share may take the data and lose it on
// closing, so a write counts only once read back.
bool holds(const QString &path, const QByteArray &bytes)
{
    QByteArray now;
    return readWholeFile(path, now, nullptr, ReadPatience::RideOut) && now == bytes;
}

FileResult notAsWritten(const QString &path)
{
    return FileResult::failure(path, FileFault::Content,
                               QStringLiteral("書き込んだ内容を読み返すと違っていました。もう一度お試し下さい"));
}

} // namespace

FileResult readWholeFile(const QString &path, QByteArray &out, bool *exists, ReadPatience patience)
{
    out.clear();
    if (exists) *exists = true;
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    // Opened first and only then, when the open fails, asked why: while another desk replaces the
    // file, a question about its existence can be answered "no" for a moment.
    while (!file.open(QIODevice::ReadOnly)) {
        const int error = lastSystemError();
        const FileFault fault = faultOfSystemError(error);
        const bool passing = fault == FileFault::Missing || fault == FileFault::Busy || fault == FileFault::Denied;
        if (patience == ReadPatience::RideOut && passing && clock.elapsed() < kRideOutMs) {
            QThread::msleep(unsigned(g_rideOutPauseMs.load()));
            continue;
        }
        if (fault == FileFault::Missing && exists) *exists = false;
        return systemFault(path, error, QStringLiteral("開けません"));
    }
    out = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        const int error = lastSystemError();
        out.clear();
        return systemFault(path, error, QStringLiteral("読めません"));
    }
    return FileResult::success(path);
}

FileResult replaceFileContent(const QString &path, const QByteArray &bytes)
{
    noteOwnWrite(path);
    if (isLink(path))
        return FileResult::failure(path, FileFault::Link, QStringLiteral("シンボリックリンクには書き込みません"));

    bool replaced = false;
    {
        QSaveFile file(path);
        // Unbuffered, so that a write the disk refuses (a full share) fails here. Through the
        // buffer it would fail only in the commit's flush, which does not stop the commit: an
        // empty file would replace person.dat.
        if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size()
            && flushToStorage(file)) {
            if (g_atomicReplaceRefused) {
                file.cancelWriting();
                file.commit();
            } else {
                replaced = file.commit();
            }
        } else {
            file.cancelWriting();
        }
    }
    if (replaced) return holds(path, bytes) ? FileResult::success(path) : notAsWritten(path);
    // Some shares refuse the rename over an existing file (one that any desk holds open); the
    // file is then written where it is.
    const FileResult inPlace = overwriteInPlace(path, bytes);
    if (!inPlace) return inPlace;
    return holds(path, bytes) ? inPlace : notAsWritten(path);
}

void setAtomicReplaceRefusedForTesting(bool refused)
{
    g_atomicReplaceRefused = refused;
}

void setRideOutPauseForTesting(int ms)
{
    g_rideOutPauseMs = ms < 0 ? kRideOutPauseMs : ms;
}

} // namespace kz
