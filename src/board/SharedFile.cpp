#include "board/SharedFile.h"

#include "board/OwnWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <atomic>

namespace kz {

namespace {

// Our writers hold a lock for a few milliseconds; one older than this was left by a desk that
// died or lost the share, and is taken over.
constexpr int kStaleLockMs = 5000;
// How long a save waits for another desk's write before it gives up and says so.
constexpr int kLockWaitMs = 3000;

std::atomic_bool g_atomicReplaceRefused = false;

// Overwrites the file's bytes where it stands, then cuts it to the new length, so the file is
// never missing, even for a moment.
bool overwriteInPlace(const QString &path, const QByteArray &bytes, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.resize(bytes.size())) {
        error = file.errorString();
        return false;
    }
    file.close();
    return true;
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
    if (m_lock->tryLock(kLockWaitMs)) {
        m_result = FileResult::success(filePath);
        return;
    }
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        m_result = FileResult::failure(
            filePath, QStringLiteral("ほかの席が書き込み中のため、書き込めませんでした。もう一度お試し下さい"));
        break;
    case QLockFile::PermissionError:
        m_result = FileResult::failure(filePath, QStringLiteral("フォルダに書き込む権限がありません"));
        break;
    default:
        m_result = FileResult::failure(filePath, QStringLiteral("ロックファイルを作れませんでした"));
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
    QFile file(path);
    const bool present = file.exists();
    if (exists) *exists = present;
    if (!present) return FileResult::failure(path, QStringLiteral("ファイルがありません"));
    if (!file.open(QIODevice::ReadOnly))
        return FileResult::failure(path, QStringLiteral("ファイルを開けません（%1）").arg(file.errorString()));
    out = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return FileResult::failure(path, QStringLiteral("ファイルを読めません（%1）").arg(file.errorString()));
    return FileResult::success(path);
}

FileResult replaceFileContent(const QString &path, const QByteArray &bytes)
{
    noteOwnWrite(path);
    if (QFileInfo(path).isSymLink())
        return FileResult::failure(path, QStringLiteral("シンボリックリンクには書き込みません"));

    QString replaceError;
    {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) {
            if (g_atomicReplaceRefused) {
                file.cancelWriting();
                file.commit();
                replaceError = QStringLiteral("置き換えを拒否されました");
            } else if (file.commit()) {
                return FileResult::success(path);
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
    return FileResult::failure(path, QStringLiteral("書き込めませんでした（%1 / %2）").arg(replaceError, overwriteError));
}

void setAtomicReplaceRefusedForTesting(bool refused)
{
    g_atomicReplaceRefused = refused;
}

} // namespace kz
