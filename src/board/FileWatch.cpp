#include "board/FileWatch.h"

#include "board/FileQueue.h"
#include "board/HoldPoints.h"

#include <QFileInfo>

#include <utility>

namespace kz {

namespace {

// Notices closer together than this are one change.
constexpr int kSettleMs = 10;

} // namespace

FileWatch::FileWatch(FileQueue &queue, QObject *parent)
    : QObject(parent)
    , m_queue(queue)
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
    ++m_listSerial;
    m_stamps.clear();
    m_noticed.clear();
    look(true);
}

// On the queue's thread.
FileWatch::Look FileWatch::lookAt(const QStringList &files, bool folders)
{
    holdAt("watch.look");
    Look found;
    for (const QString &f : files) {
        found.stamps.append(FileStamp::of(f));
        if (!folders) continue;
        const QString folder = QFileInfo(f).absolutePath();
        if (!found.folders.contains(folder) && QFileInfo(folder).isDir()) found.folders.append(folder);
    }
    return found;
}

void FileWatch::look(bool setUp)
{
    ++m_looking;
    m_queue.run<Look>(
        FileQueue::Kind::Read, this, [files = m_files, setUp] { return lookAt(files, setUp); },
        [this, serial = m_listSerial, setUp, noticed = std::exchange(m_noticed, {})](const Look &found) {
            --m_looking;
            if (serial == m_listSerial) landed(found, setUp, noticed);
            if (m_lookAgain && m_looking == 0 && !m_settle.isActive()) m_settle.start();
        });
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

void FileWatch::settle()
{
    m_lookAgain = m_looking > 0;
    if (!m_lookAgain) look(false);
}

// A file counts as changed on its own notice or, on a folder's notice (any file in the folder
// came or went, lock files and other persons' memo files included), when its stamp changed. Only
// a file that is there is reported: one that vanished is most often half-way through being
// replaced, and the refresh timer finds it either way. Files that are there and not watched (new,
// or replaced since) are watched again, and looked at once more: a change between the look and
// the start of their watch gives no notice.
void FileWatch::landed(const Look &found, bool setUp, const QSet<QString> &noticed)
{
    if (setUp && !found.folders.isEmpty()) m_watcher.addPaths(found.folders);
    bool report = false;
    QStringList appeared;
    const QStringList watched = m_watcher.files();
    for (qsizetype i = 0; i < m_files.size() && i < found.stamps.size(); ++i) {
        const QString &f = m_files[i];
        const FileStamp &now = found.stamps[i];
        if (!setUp) {
            const bool changedHere = now != m_stamps.value(f) || noticed.contains(f);
            if (changedHere && now.exists) report = true;
        }
        m_stamps.insert(f, now);
        if (now.exists && !watched.contains(f)) appeared.append(f);
    }
    // (A file the watcher refuses is not looked at again for that: it would be refused again.)
    if (!appeared.isEmpty() && m_watcher.addPaths(appeared).size() < appeared.size()) m_lookAgain = true;
    if (report) emit changed();
}

} // namespace kz
