#include "board/SharedFile.h"

#include "board/HostFiles.h"
#include "board/OwnWrites.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// How long a replace that lost the old file on the way (a share that deletes before it renames)
// keeps trying to rename the new one into its place.
constexpr int kLostReplaceRetryMs = 5000;

// Deletes a file of ours, trying again for a moment where the share refuses.
void removeRetrying(const QString &path)
{
    for (int i = 0; i < 50 && QFileInfo::exists(path); ++i) {
        if (QFile::remove(path)) return;
        QThread::msleep(10);
    }
}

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

    // The new content goes to a file of its own next to the old one first.
    const quint32 tag = QRandomGenerator::system()->generate();
    const QString temporary = QStringLiteral("%1.%2.tmp").arg(path).arg(tag, 8, 16, QLatin1Char('0'));
    bool written = false;
    {
        QFile file(temporary);
        // Unbuffered, so that a write the disk refuses (a full share) fails here.
        written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)
            && file.write(bytes) == bytes.size() && flushToStorage(file);
    }
    if (written && !g_atomicReplaceRefused) {
        if (renameOver(temporary, path)) return holds(path, bytes) ? FileResult::success(path) : notAsWritten(path);
        // Some shares replace by deleting the old file and then renaming the new one: when the
        // rename fails after the delete, the new content is the only copy there is. It is renamed
        // again for a while, and never deleted while person.dat is gone.
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(path) && clock.elapsed() < kLostReplaceRetryMs) {
            if (renameOver(temporary, path)) return holds(path, bytes) ? FileResult::success(path) : notAsWritten(path);
            QThread::msleep(50);
        }
    }
    const FileResult inPlace = overwriteInPlace(path, bytes);
    if (inPlace) {
        removeRetrying(temporary);
        return holds(path, bytes) ? inPlace : notAsWritten(path);
    }
    if (written && !QFileInfo::exists(path)) {
        return FileResult::failure(path, inPlace.fault,
                                   QStringLiteral("%1。書き込む内容は %2 に残っています").arg(inPlace.reason, temporary));
    }
    removeRetrying(temporary);
    return inPlace;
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
