#include "board/SharedFile.h"

#include "board/HoldPoints.h"
#include "board/HostFiles.h"
#include "board/OwnWrites.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>

namespace kz {

namespace {

// A file that was there a moment ago and cannot be opened is tried again this often over this
// long before it counts as missing; an I/O error of the file server for this long.
constexpr int kRideOutMs = 1000;
constexpr int kRideOutPauseMs = 20;
constexpr int kServerHiccupMs = 6000;
std::atomic_int g_rideOutPauseMs = kRideOutPauseMs;

std::atomic_bool g_atomicReplaceRefused = false;

const QString kCannotWrite = QStringLiteral("書き込めません");

// Overwrites the file where it stands. It is emptied first, so that a desk reading meanwhile meets
// a file that ends early, which readers ride out, and never the new start followed by the old end.
// When the write fails (a full disk) the old bytes, which fitted before, are put back.
FileResult overwriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    int error = 0;
    if (!openPatiently(file, QIODevice::ReadWrite | QIODevice::Unbuffered, ReadPatience::UnderOwnLock, error))
        return systemFault(path, error, kCannotWrite);
    const QByteArray before = file.readAll();
    if (file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size() && flushToStorage(file))
        return FileResult::success(path);
    error = lastSystemError();
    if (file.resize(0) && file.seek(0)) file.write(before);
    return systemFault(path, error, kCannotWrite);
}

// Whether the file holds exactly these bytes: a network share may take the data and lose it on
// closing, so a write counts only once read back. A share's client may also show what it cached
// before the write for a moment (after a reconnect, for a second or so): read again meanwhile.
bool holds(const QString &path, const QByteArray &bytes)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QByteArray now;
        if (readWholeFile(path, now, nullptr, ReadPatience::UnderOwnLock) && now == bytes) return true;
        if (clock.elapsed() >= kRideOutMs) return false;
        QThread::msleep(unsigned(g_rideOutPauseMs.load()) * 5);
    }
}

// The write went through but does not read back: it may well be stored, so the user is not told
// that it was not (trying again is harmless: a save applies only this desk's change).
FileResult notAsWritten(const QString &path)
{
    return FileResult::failure(path, FileFault::Content,
                               QStringLiteral("書き込んだ内容を読み返すと違っていました。保存されている可能性があります。"
                                              "表示が新しくなってから確かめて下さい"));
}

} // namespace

bool openPatiently(QFile &file, QIODevice::OpenMode mode, ReadPatience patience, int &error)
{
    QElapsedTimer clock;
    clock.start();
    // Opened first and only then, when the open fails, asked why: while another desk replaces the
    // file, a question about its existence can be answered "no" for a moment.
    while (!file.open(mode)) {
        error = lastSystemError();
        const FileFault fault = faultOfSystemError(error);
        // Missing while a desk holds its lock: that desk is replacing it (on some shares by a
        // delete and a rename, which a hiccup can hold apart for seconds).
        const bool beingReplaced = fault == FileFault::Missing && patience != ReadPatience::UnderOwnLock
            && QFileInfo::exists(file.fileName() + QStringLiteral(".lock"));
        // A file this open would create is missing because its folder is: that does not pass
        // (a share's client may also answer so for a file it still believes there).
        const bool creates = (mode & QIODevice::WriteOnly) && !(mode & QIODevice::ExistingOnly);
        const bool folderGone = creates && !QFileInfo(QFileInfo(file.fileName()).absolutePath()).isDir();
        const bool passes = mayPass(fault) && !(fault == FileFault::Missing && folderGone)
            && !(fault == FileFault::Missing && patience == ReadPatience::Hiccups);
        const int forMs = fault == FileFault::Network || beingReplaced ? kServerHiccupMs : kRideOutMs;
        if (patience == ReadPatience::Once || !passes || clock.elapsed() >= forMs) return false;
        QThread::msleep(unsigned(g_rideOutPauseMs.load()));
    }
    error = 0;
    return true;
}

bool removePatiently(const QString &path, int busyMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (QFile::remove(path)) return true;
        const FileFault fault = faultOfSystemError(lastSystemError());
        if (fault == FileFault::Missing && !QFileInfo::exists(path) && !isLink(path)) return true;
        if (clock.elapsed() >= (fault == FileFault::Network ? kServerHiccupMs : busyMs)) return false;
        QThread::msleep(unsigned(QRandomGenerator::global()->bounded(1, 6)));
    }
}

FileResult readWholeFile(const QString &path, QByteArray &out, bool *exists, ReadPatience patience)
{
    out.clear();
    if (exists) *exists = true;
    QFile file(path);
    int error = 0;
    if (!openPatiently(file, QIODevice::ReadOnly, patience, error)) {
        if (faultOfSystemError(error) == FileFault::Missing && exists) *exists = false;
        return systemFault(path, error, QStringLiteral("開けません"));
    }
    out = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = lastSystemError();
        out.clear();
        return systemFault(path, error, QStringLiteral("読めません"));
    }
    return FileResult::success(path);
}

namespace {

QFileInfoList lostReplaces(const QString &path)
{
    const QFileInfo info(path);
    return info.absoluteDir().entryInfoList({info.fileName() + QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden,
                                            QDir::Time);
}

} // namespace

QStringList leftoverReplaces(const QString &path)
{
    QStringList out;
    for (const QFileInfo &left : lostReplaces(path)) out << left.absoluteFilePath();
    return out;
}

void removeLeftoverReplaces(const QString &path)
{
    for (const QString &left : leftoverReplaces(path)) removePatiently(left);
}

FileResult replaceFileContent(const QString &path, const QByteArray &bytes, SharedFileLock *lock)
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
        int error = 0;
        // Unbuffered, so that a write the disk refuses (a full share) fails here.
        written = openPatiently(file, QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                                ReadPatience::UnderOwnLock, error)
            && file.write(bytes) == bytes.size() && flushToStorage(file);
    }
    // The last check before each write that commits: a desk that may have lost its lock writes
    // nothing, and takes its new content away with it.
    const auto mayCommit = [&](const char *point) {
        if (lock && !lock->mayCommit()) return false;
        holdAt(point);
        return true;
    };
    const auto lost = [&] {
        removePatiently(temporary);
        return FileResult::failure(path, FileFault::Busy, SharedFileLock::lostReason());
    };
    if (written && !g_atomicReplaceRefused) {
        // Some shares replace by deleting the old file and then renaming the new one, and answer
        // with I/O errors for seconds after a hiccup: a rename that fails for such a passing
        // reason, or leaves person.dat gone, is tried again for a while.
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (!mayCommit("replace.rename")) return lost();
            if (renameOver(temporary, path)) return holds(path, bytes) ? FileResult::success(path) : notAsWritten(path);
            const FileFault fault = faultOfSystemError(lastSystemError());
            // Asked by an open, which goes to the server: a client may still answer a question
            // about the file's existence from what it knew before its own failed rename.
            // On Windows a desk that holds the file open to read it refuses the rename until it
            // closes the file, a matter of milliseconds: that too is tried again, for a while.
            const bool heldOpen = mayPass(fault) && clock.elapsed() < replaceRetryMs();
            if (clock.elapsed() >= kServerHiccupMs
                || (fault != FileFault::Network && !heldOpen && QFile(path).open(QIODevice::ReadOnly)))
                break;
            QThread::msleep(20);
        }
    }
    // Where the rename is refused (a share refuses it over a file any desk holds open), the file
    // is written where it stands.
    if (!mayCommit("replace.inplace")) return lost();
    const FileResult inPlace = overwriteInPlace(path, bytes);
    if (inPlace) {
        removePatiently(temporary);
        return holds(path, bytes) ? inPlace : notAsWritten(path);
    }
    // The new content is deleted only while the file itself is there to be read: when a share
    // lost the old file on the way, the new content is the only copy there is.
    QByteArray now;
    if (written && !readWholeFile(path, now, nullptr, ReadPatience::UnderOwnLock)) {
        return FileResult::failure(path, inPlace.fault,
                                   QStringLiteral("%1。書き込む内容は %2 に残っています").arg(inPlace.reason, temporary));
    }
    removePatiently(temporary);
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
