/*
 * Turns a failed system call into a FileResult a person can read. lastSystemError takes the code
 * of the call that just failed, faultOfSystemError sorts it into a FileFault kind, and systemFault
 * builds the failed result with a Japanese reason that names the folder where the folder is at
 * fault. message() then renders that result as one line. On Windows one int carries both Win32
 * codes and negated errno values, so a single classifier serves both runtimes. mayPass picks out
 * the kinds a caller may retry.
 */
#include "board/FileResult.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kz {

QString FileResult::message() const
{
    // A success has no message, so callers may show message() without checking ok first.
    if (ok) return {};
    // The path as the desk's system writes paths: with backslashes on Windows.
    const QString shown = QDir::toNativeSeparators(path);
    if (line > 0)
        return QStringLiteral("%1 の %2 行目を読めません: %3").arg(shown).arg(line).arg(reason);
    // The two-argument arg fills %1 and %2 in one pass, so a "%" inside the path is not taken for
    // a placeholder of the reason.
    return QStringLiteral("%1: %2").arg(shown, reason);
}

int lastSystemError()
{
#ifdef Q_OS_WIN
    // Qt's file calls go to Win32 on Windows; a failure of the C runtime sets errno instead.
    const DWORD error = GetLastError();
    // A zero from GetLastError means Win32 saw no failure, so the C runtime's errno is used
    // instead, negated to keep it apart from Win32 codes: errno ENOENT (2) becomes -2 and does not
    // collide with ERROR_FILE_NOT_FOUND (also 2).
    return error ? int(error) : -errno;
#else
    return errno;
#endif
}

FileFault faultOfSystemError(int code)
{
#ifdef Q_OS_WIN
    // Flips a negated errno back so it falls through to the POSIX switch below; every other code
    // is settled by the Win32 switch, whose branches all return.
    if (code < 0) code = -code; // an errno from the C runtime: handled below as on POSIX
    else switch (DWORD(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return FileFault::Missing;
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_SEM_TIMEOUT:
    case ERROR_NET_WRITE_FAULT:
    case ERROR_VC_DISCONNECTED:
        return FileFault::Network;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return FileFault::Busy;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
        return FileFault::Denied;
    case ERROR_WRITE_PROTECT:
        return FileFault::ReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FileFault::Full;
    case ERROR_DIRECTORY:
        return FileFault::NotAFolder;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return FileFault::Busy;
    default:
        return FileFault::Other;
    }
#endif
    // Reached on POSIX for every code, and on Windows only for codes that came from errno.
    switch (code) {
    case ENOENT:
        return FileFault::Missing;
    case EBUSY:
    case EEXIST:
    case ETXTBSY:
        return FileFault::Busy;
    case EACCES:
    case EPERM:
        return FileFault::Denied;
    case EROFS:
        return FileFault::ReadOnly;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return FileFault::Full;
    case ENOTDIR:
        return FileFault::NotAFolder;
    case EISDIR:
        return FileFault::IsAFolder;
#ifdef ELOOP
    case ELOOP:
        return FileFault::Link;
#endif
    case EIO:
    case ETIMEDOUT:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
#ifdef EHOSTDOWN
    case EHOSTDOWN:
#endif
        return FileFault::Network;
    default:
        return FileFault::Other;
    }
}

bool mayPass(FileFault fault)
{
    // Only these kinds are retried; read-only volumes, full disks and bad paths stay as they are
    // until someone acts.
    return fault == FileFault::Missing || fault == FileFault::Busy || fault == FileFault::Denied
        || fault == FileFault::Network;
}

FileResult systemFault(const QString &path, int code, const QString &doing)
{
    const FileFault fault = faultOfSystemError(code);
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    QString reason;
    switch (fault) {
    case FileFault::Missing:
        // Looks at the disk again to tell a missing file in an existing folder from a missing
        // folder, and names the folder only in the second case.
        reason = QFileInfo(folder).isDir() ? QStringLiteral("ファイルがありません")
                                           : QStringLiteral("フォルダ %1 が見つかりません").arg(folder);
        break;
    case FileFault::Busy:
        reason = QStringLiteral("ほかの席が使用中のため、%1").arg(doing);
        break;
    case FileFault::Denied:
        reason = QStringLiteral("フォルダ %1 に書き込む権限がないため、%2").arg(folder, doing);
        break;
    case FileFault::ReadOnly:
        reason = QStringLiteral("フォルダ %1 が読み取り専用のため、%2").arg(folder, doing);
        break;
    case FileFault::Full:
        reason = QStringLiteral("フォルダ %1 に空きがないため、%2").arg(folder, doing);
        break;
    case FileFault::NotAFolder:
        reason = QStringLiteral("フォルダ %1 の途中にフォルダでないものがあるため、%2").arg(folder, doing);
        break;
    case FileFault::IsAFolder:
        reason = QStringLiteral("ファイルの場所にフォルダがあるため、%1").arg(doing);
        break;
    case FileFault::Link:
        reason = QStringLiteral("シンボリックリンクのため、%1").arg(doing);
        break;
    case FileFault::Network:
        // The Network case and the default case append the raw code, because their words alone do
        // not say which error it was.
        reason = QStringLiteral("ファイルサーバとのやり取りに失敗したため、%1（入出力エラー、エラー番号 %2）").arg(doing).arg(code);
        break;
    default:
        reason = QStringLiteral("%1（システムのエラー番号 %2）").arg(doing).arg(code);
        break;
    }
    return FileResult::failure(path, fault, reason);
}

} // namespace kz
