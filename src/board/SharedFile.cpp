#include "board/SharedFile.h"

#include "board/HostFiles.h"
#include "board/OwnWrites.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStorageInfo>
#include <QThread>

#include <atomic>

namespace kz {

namespace {

// Our writers hold a lock for a few milliseconds; one older than this was left by a desk that
// died or lost the share, and is taken over.
constexpr int kStaleLockMs = 5000;
// How long a save waits for another desk's write before it gives up and says so: longer than the
// stale time, so that a lock left by a desk that died is taken over rather than failing the save.
constexpr int kLockWaitMs = 6000;
// Between two tries for a lock another desk holds: short and uneven, so that among several desks
// saving at once each gets its turn within milliseconds (a doubling wait lets the others take
// the lock again and again while one desk sleeps, until its save fails).
constexpr int kLockPollMinMs = 2;
constexpr int kLockPollMaxMs = 12;

std::atomic_bool g_atomicReplaceRefused = false;

// Overwrites the file where it stands. It is emptied first, so that a desk reading meanwhile meets
// a file that ends early, which readers ride out, and never the new start followed by the old end.
// When the write fails (a full disk) the old bytes, which fitted before, are put back.
bool overwriteInPlace(const QString &path, const QByteArray &bytes, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    const QByteArray before = file.readAll();
    if (file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size()) return true;
    error = file.errorString();
    if (file.resize(0) && file.seek(0)) file.write(before);
    return false;
}

// Whether the file holds exactly these bytes.
bool holds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

} // namespace

SharedFileLock::SharedFileLock(const QString &filePath)
    : m_lock(std::make_unique<QLockFile>(filePath + QStringLiteral(".lock")))
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        m_result = FileResult::failure(filePath, QStringLiteral("フォルダ %1 が見つかりません").arg(folder));
        return;
    }
    m_lock->setStaleLockTime(kStaleLockMs);
    const QDeadlineTimer deadline(kLockWaitMs);
    for (;;) {
        // A try also takes over a lock whose owner died (on this host) or that is past its stale time.
        if (m_lock->tryLock(0)) {
            m_result = FileResult::success(filePath);
            return;
        }
        if (m_lock->error() != QLockFile::LockFailedError || deadline.hasExpired()) break;
        QThread::msleep(unsigned(QRandomGenerator::global()->bounded(kLockPollMinMs, kLockPollMaxMs + 1)));
    }
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        m_result = FileResult::failure(
            filePath, QStringLiteral("ほかの席が書き込み中のため、書き込めませんでした。もう一度お試し下さい"));
        break;
    case QLockFile::PermissionError:
        m_result = FileResult::failure(filePath, writeFaultReason(filePath, QStringLiteral("フォルダに書き込む権限がありません")));
        break;
    default:
        m_result = FileResult::failure(filePath, writeFaultReason(filePath, QStringLiteral("ロックファイルを作れませんでした")));
        break;
    }
}

SharedFileLock::~SharedFileLock() = default;

bool SharedFileLock::locked() const
{
    return m_lock->isLocked();
}

FileResult SharedFileLock::result() const
{
    return m_result;
}

FileResult readWholeFile(const QString &path, QByteArray &out, bool *exists)
{
    out.clear();
    if (exists) *exists = true;
    // Opened first and only then, when the open fails, asked whether the file is there: while
    // another desk replaces the file, a question about its existence can be answered "no" for a
    // moment, but the open finds either the old file or the new one.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path)) {
            if (exists) *exists = false;
            return FileResult::failure(path, QStringLiteral("ファイルがありません"));
        }
        return FileResult::failure(path, QStringLiteral("ファイルを開けません（%1）").arg(file.errorString()));
    }
    out = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return FileResult::failure(path, QStringLiteral("ファイルを読めません（%1）").arg(file.errorString()));
    return FileResult::success(path);
}

FileResult replaceFileContent(const QString &path, const QByteArray &bytes)
{
    noteOwnWrite(path);
    if (isLink(path))
        return FileResult::failure(path, QStringLiteral("シンボリックリンクには書き込みません"));

    QString replaceError;
    {
        QSaveFile file(path);
        // Unbuffered, so that a write the disk refuses (a full share) fails here. Through the
        // buffer it would fail only in the commit's flush, which does not stop the commit: an
        // empty file would replace person.dat.
        if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size()) {
            if (g_atomicReplaceRefused) {
                file.cancelWriting();
                file.commit();
                replaceError = QStringLiteral("置き換えを拒否されました");
            } else if (file.commit()) {
                // A network share may take the data and lose it on closing: read it back.
                if (holds(path, bytes)) return FileResult::success(path);
                replaceError = QStringLiteral("書き込んだ内容を読み返すと違っていました");
            } else {
                replaceError = file.errorString();
            }
        } else {
            replaceError = file.errorString();
            file.cancelWriting();
        }
    }
    // Some shares refuse the rename over an existing file; the file is then written where it is.
    QString overwriteError;
    if (overwriteInPlace(path, bytes, overwriteError)) return FileResult::success(path);
    return FileResult::failure(
        path, writeFaultReason(path, QStringLiteral("書き込めませんでした（%1 / %2）").arg(replaceError, overwriteError)));
}

QString writeFaultReason(const QString &path, const QString &otherwise)
{
    // Below this, a refused write is taken for a full disk: a share reports free space in blocks.
    constexpr qint64 kNearlyFull = 1024 * 1024;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) return QStringLiteral("フォルダ %1 が見つかりません").arg(folder);
    const QStorageInfo volume(folder);
    if (volume.isValid() && volume.isReadOnly())
        return QStringLiteral("フォルダ %1 が読み取り専用のため、書き込めません").arg(folder);
    if (volume.isValid() && volume.bytesAvailable() < kNearlyFull)
        return QStringLiteral("フォルダ %1 に空きがないため、書き込めません（空き %2 バイト）")
            .arg(folder)
            .arg(volume.bytesAvailable());
    return otherwise;
}

void setAtomicReplaceRefusedForTesting(bool refused)
{
    g_atomicReplaceRefused = refused;
}

} // namespace kz
