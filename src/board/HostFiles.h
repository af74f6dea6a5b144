#pragma once
// HostFiles — the few things about files and processes that each operating system answers in its
// own way, behind one interface: which file a path names and when it was last written, pushing a
// file's data through to the disk or file server, whether a path is a link, whether a process
// still runs. Everything else in the board goes through Qt; only this file knows POSIX or Win32.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>

class QFileDevice;

namespace kz {

// A path in the form the host's file API takes, converted once: the file-name encoding on POSIX
// (UTF-8), UTF-16 with backslashes on Windows (so a Japanese name works whatever the desk's
// non-Unicode code page). A path kept in this form costs no conversion when it is asked again.
class HostPath {
public:
    HostPath() = default;
    explicit HostPath(const QString &path);

    const QString &path() const { return m_path; }
    bool isEmpty() const { return m_path.isEmpty(); }

private:
    friend struct HostFileAccess;
    QString m_path;
    QString m_wide;      // Windows: native separators, handed to the W functions as it is
    QByteArray m_narrow; // POSIX: the bytes of the path as the file system stores them
};

// What the host says about a file. volume and index together name the file itself: a file put in
// the place of another (a replace by rename, or a delete and create) has another index, even if
// its name, size and times are the same.
struct HostFileInfo {
    bool exists = false;
    quint64 volume = 0;     // POSIX: st_dev; Windows: the volume serial number
    quint64 index = 0;      // POSIX: st_ino; Windows: the file index (not the creation time, which
                            // NTFS carries over to a name re-created within seconds)
    qint64 size = -1;
    qint64 modifiedNs = 0;  // last write, nanoseconds since 1970-01-01 UTC
};

// Reads the file's identity, size and last-write time. On Windows through a handle opened on the
// file, not from the directory: the SMB client answers directory queries from a cache that may be
// some ten seconds old, an open goes to the server. The handle shares everything (read, write,
// delete), so it never stands in another desk's way.
HostFileInfo hostFileInfo(const HostPath &path);
inline HostFileInfo hostFileInfo(const QString &path) { return hostFileInfo(HostPath(path)); }

// Pushes what was written to an open file through the operating system's cache to the disk or
// file server (fsync / FlushFileBuffers). False when the host reports a failure.
bool flushToStorage(QFileDevice &file);

// The length of an open file as the disk or file server has it now. A file share's client may
// answer a plain query from what it saw up to a second ago, while other computers appended; Linux
// is asked to fetch it afresh (statx with AT_STATX_FORCE_SYNC); elsewhere, and where that fails,
// the ordinary query answers.
qint64 currentSize(QFileDevice &file);

// Whether the path itself is a symbolic link, or on Windows a junction or other name-surrogate
// reparse point: shared files are never written or deleted through one. A Windows shortcut
// (.lnk) is an ordinary file and not a link.
bool isLink(const QString &path);

// Whether a process with this id is running on this computer. An id that the host cannot answer
// about (no permission to look) counts as running: a lock is never taken from a live owner.
bool processAlive(qint64 pid);

// How long a replace of a file by a rename that the host refused is tried again, in
// milliseconds. On Windows a file that another desk holds open (to read it) cannot be replaced
// until it is closed, a matter of milliseconds; elsewhere a refused rename stays refused.
int replaceRetryMs();

// This process's id.
qint64 currentProcessId();

// Takes a name (letters, digits and '-') for the rest of this process's run; the system lets go
// of it when the process ends, however it ends, so it is never left behind. False when another
// process holds it. (A file in the temporary folder: on Windows held open without sharing, on
// POSIX locked.)
bool holdNameWhileRunning(const QString &name);

// Renames a file over another, replacing it (rename / MoveFileEx with replace). False when the
// host refuses; lastSystemError() then says why.
bool renameOver(const QString &from, const QString &to);

// Whether standard output or standard error (stdout, stderr) goes to a terminal or console rather
// than a pipe or a file.
bool isTerminal(std::FILE *stream);

// Whether what is written to the stream can be seen: it goes to a terminal or console, a pipe or
// a file. A program started from a shortcut or a desktop's menu has none of these (on Windows no
// handle at all), so what it has to say must be shown in a window.
bool isSeen(std::FILE *stream);

// Writes text to standard output or standard error. A pipe or a file gets the UTF-8 bytes exactly
// (on Windows in binary mode, so a line feed is not turned into CR LF); a Windows console gets
// the text through the console's UTF-16 API, so Japanese shows whatever the console's code page.
void writeStandardStream(std::FILE *stream, const QString &text);

} // namespace kz
