#include "board/FileWatch.h"

#include <QFileInfo>

namespace kz {

namespace {

// Notices closer together than this are one change.
constexpr int kSettleMs = 10;

} // namespace

FileWatch::FileWatch(QObject *parent)
    : QObject(parent)
    , m_watcher(this)
    , m_settle(this)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &FileWatch::settle);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::fileNotice);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::folderNotice);
}

void FileWatch::watch(const QStringList &files)
{
    QStringList wanted;
    for (const QString &f : files)
        if (!f.isEmpty() && !wanted.contains(f)) wanted.append(f);
    if (wanted == m_files) return;

    if (!m_watcher.files().isEmpty()) m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty()) m_watcher.removePaths(m_watcher.directories());
    m_files = wanted;
    m_stamps.clear();
    QStringList folders;
    for (const QString &f : std::as_const(m_files)) {
        m_stamps.insert(f, FileStamp::of(f));
        const QString folder = QFileInfo(f).absolutePath();
        if (!folders.contains(folder) && QFileInfo(folder).isDir()) folders.append(folder);
    }
    if (!folders.isEmpty()) m_watcher.addPaths(folders);
    watchExisting();
}

// Files that exist and are not watched (new, or replaced since) are watched again.
void FileWatch::watchExisting()
{
    const QStringList watched = m_watcher.files();
    QStringList add;
    for (const QString &f : std::as_const(m_files))
        if (!watched.contains(f) && QFileInfo::exists(f)) add.append(f);
    if (!add.isEmpty()) m_watcher.addPaths(add);
}

void FileWatch::fileNotice(const QString &path)
{
    m_noticed.insert(path);
    if (!m_settle.isActive()) m_settle.start();
}

void FileWatch::folderNotice()
{
    if (!m_settle.isActive()) m_settle.start();
}

// A file counts as changed on its own notice or, on a folder's notice (any file in the folder
// came or went, lock files and other persons' memo files included), when its stamp changed. Only
// a file that is there is reported: one that vanished is most often half-way through being
// replaced, and the refresh timer finds it either way.
void FileWatch::settle()
{
    watchExisting();
    bool report = false;
    for (const QString &f : std::as_const(m_files)) {
        const FileStamp now = FileStamp::of(f);
        FileStamp &before = m_stamps[f];
        const bool changed = now != before || m_noticed.contains(f);
        before = now;
        if (changed && now.exists) report = true;
    }
    m_noticed.clear();
    if (report) emit changed();
}

} // namespace kz
