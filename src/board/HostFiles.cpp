#include "board/HostFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

#include <cstdio>
#include <limits>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kz {

// Reaches the converted forms kept in a HostPath.
struct HostFileAccess {
#ifdef Q_OS_WIN
    static const wchar_t *wide(const HostPath &p) { return reinterpret_cast<const wchar_t *>(p.m_wide.utf16()); }
#else
    static const char *narrow(const HostPath &p) { return p.m_narrow.constData(); }
#endif
};

HostPath::HostPath(const QString &path) : m_path(path)
{
#ifdef Q_OS_WIN
    m_wide = QDir::toNativeSeparators(path);
#else
    m_narrow = QFile::encodeName(path);
#endif
}

#ifdef Q_OS_WIN

namespace {

// FILETIME counts 100 ns steps from 1601-01-01; this many of them lie before 1970-01-01.
constexpr qint64 kFileTimeTo1970 = 116444736000000000LL;

qint64 fileTimeNs(const FILETIME &t)
{
    const qint64 ticks = (qint64(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return (ticks - kFileTimeTo1970) * 100;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

HostFileInfo hostFileInfo(const HostPath &path)
{
    HostFileInfo info;
    if (path.isEmpty()) return info;
    // Only the attributes are asked for: such an open is not checked against other handles'
    // sharing, so it succeeds while another desk holds the file open for writing.
    const HANDLE h = CreateFileW(HostFileAccess::wide(path), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
            || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME)
            return info;
        // There but not to be opened just now (being deleted, refused): a stamp that is never
        // trusted, so the file is read again at the next refresh.
        info.exists = true;
        info.modifiedNs = std::numeric_limits<qint64>::max();
        return info;
    }
    BY_HANDLE_FILE_INFORMATION data;
    if (GetFileInformationByHandle(h, &data)) {
        info.exists = true;
        info.volume = data.dwVolumeSerialNumber;
        info.index = (quint64(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
        info.size = (qint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        info.modifiedNs = fileTimeNs(data.ftLastWriteTime);
    } else {
        info.exists = true;
        info.modifiedNs = std::numeric_limits<qint64>::max();
    }
    CloseHandle(h);
    return info;
}

bool flushToStorage(QFileDevice &file)
{
    if (!file.flush()) return false;
    const int fd = file.handle();
    HANDLE h = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
    if (h != INVALID_HANDLE_VALUE) return FlushFileBuffers(h) != 0;
    // Qt keeps its own Win32 handle; the cache of a file is one for all its handles, so flushing
    // through a second handle writes out what the first one wrote.
    const HostPath path(file.fileName());
    h = CreateFileW(HostFileAccess::wide(path), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return ok;
}

qint64 currentSize(QFileDevice &file)
{
    return file.size();
}

bool isLink(const QString &path)
{
    const HostPath host(path);
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(HostFileAccess::wide(host), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    // dwReserved0 holds the reparse tag; symbolic links, junctions and the like are "name
    // surrogates", unlike e.g. the placeholders of cloud storage, which are the file itself.
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(data.dwReserved0);
}

bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<DWORD>::max()) return false;
    const HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, DWORD(pid));
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
}

int replaceRetryMs()
{
    return 1000;
}

bool holdNameWhileRunning(const QString &name)
{
    const HostPath path(QDir::temp().filePath(name + QStringLiteral(".running")));
    // Opened without sharing and never closed: the handle, and with it the file, goes when the
    // process ends; meanwhile every other open of it is refused.
    const HANDLE h = CreateFileW(HostFileAccess::wide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    return h != INVALID_HANDLE_VALUE;
}

qint64 currentProcessId()
{
    return qint64(GetCurrentProcessId());
}

bool renameOver(const QString &from, const QString &to)
{
    const HostPath source(from), target(to);
    return MoveFileExW(HostFileAccess::wide(source), HostFileAccess::wide(target),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
}

namespace {

// The console behind the stream, or null when it goes to a pipe or a file.
HANDLE consoleOf(std::FILE *stream)
{
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
}

} // namespace

bool isTerminal(std::FILE *stream)
{
    return consoleOf(stream) != nullptr;
}

bool isSeen(std::FILE *stream)
{
    // A window program started without a console has no standard handles: the C runtime then
    // gives -1, or -2 for a stream that was never connected.
    const int fd = _fileno(stream);
    const intptr_t os = fd < 0 ? -1 : _get_osfhandle(fd);
    if (os == -1 || os == -2 || os == 0) return false;
    // A character device is seen when it is a console; the NUL device is not.
    const HANDLE h = reinterpret_cast<HANDLE>(os);
    DWORD mode = 0;
    switch (GetFileType(h)) {
    case FILE_TYPE_CHAR: return GetConsoleMode(h, &mode) != 0;
    case FILE_TYPE_DISK:
    case FILE_TYPE_PIPE: return true;
    default: return false;
    }
}

void writeStandardStream(std::FILE *stream, const QString &text)
{
    if (const HANDLE console = consoleOf(stream)) {
        std::fflush(stream);
        DWORD written = 0;
        WriteConsoleW(console, text.utf16(), DWORD(text.size()), &written, nullptr);
        return;
    }
    _setmode(_fileno(stream), _O_BINARY);
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

#else // POSIX

HostFileInfo hostFileInfo(const HostPath &path)
{
    HostFileInfo info;
    struct stat st;
    if (path.isEmpty() || ::stat(HostFileAccess::narrow(path), &st) != 0) return info;
    info.exists = true;
    info.volume = quint64(st.st_dev);
    info.index = quint64(st.st_ino);
    info.size = qint64(st.st_size);
#if defined(Q_OS_MACOS)
    info.modifiedNs = qint64(st.st_mtimespec.tv_sec) * 1'000'000'000 + st.st_mtimespec.tv_nsec;
#else
    info.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
#endif
    return info;
}

bool flushToStorage(QFileDevice &file)
{
    if (!file.flush()) return false;
    const int fd = file.handle();
    return fd >= 0 && ::fsync(fd) == 0;
}

qint64 currentSize(QFileDevice &file)
{
#ifdef Q_OS_LINUX
    struct statx st;
    const int fd = file.handle();
    if (fd >= 0 && ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &st) == 0
        && (st.stx_mask & STATX_SIZE))
        return qint64(st.stx_size);
#endif
    return file.size();
}

bool isLink(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    return !native.isEmpty() && ::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int replaceRetryMs()
{
    return 0;
}

bool holdNameWhileRunning(const QString &name)
{
    const QByteArray path = QFile::encodeName(QDir::temp().filePath(name + QStringLiteral(".running")));
    // Never closed: the descriptor, and with it the lock, goes when the process ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::lockf(fd, F_TLOCK, 0) != 0) {
        ::close(fd);
        return false;
    }
    return true;
}

qint64 currentProcessId()
{
    return qint64(::getpid());
}

bool renameOver(const QString &from, const QString &to)
{
    const HostPath source(from), target(to);
    return ::rename(HostFileAccess::narrow(source), HostFileAccess::narrow(target)) == 0;
}

bool isTerminal(std::FILE *stream)
{
    return ::isatty(::fileno(stream)) != 0;
}

bool isSeen(std::FILE *stream)
{
    struct stat st;
    if (::fstat(::fileno(stream), &st) != 0) return false;
    return ::isatty(::fileno(stream)) || S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode);
}

void writeStandardStream(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

#endif

} // namespace kz
