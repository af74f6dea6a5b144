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
    , m_watcher(std::make_shared<Watcher>())
    , m_settle(this)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &FileWatch::settle);
    m_watcher->watch = this;
    m_watcher->queue = &queue;
}

// The watcher goes on the queue's thread, after the looks given before.
FileWatch::~FileWatch()
{
    m_queue.run<bool>(
        FileQueue::Kind::Read,
        [w = std::move(m_watcher)] {
            w->watcher.reset();
            return true;
        },
        {});
}

void FileWatch::watch(const QStringList &files)
{
    QStringList wanted;
    for (const QString &f : files)
        if (!f.isEmpty() && !wanted.contains(f)) wanted.append(f);
    if (wanted == m_files) return;

    m_files = wanted;
    ++m_listSerial;
    m_stamps.clear();
    m_noticed.clear();
    look(true);
}

// On the queue's thread, where the watcher lives. A new list (setUp) sets the watcher up afresh
// on the files' folders (the watcher leaves out those that are not there). Files that are there and not watched (new, or replaced since,
// which drops them from the file system's watch) are watched again right after their look; a
// change between the look and the start of their watch gives no notice, so the watch looks once
// more (watchedAnew). A file the watcher refuses is not looked at again for that: it would be
// refused again.
FileWatch::Look FileWatch::lookAt(Watcher &w, const QStringList &files, bool setUp)
{
    holdAt("watch.look");
    Look found;
    QStringList folders;
    for (const QString &f : files) {
        found.stamps.append(FileStamp::of(f));
        if (!setUp) continue;
        const QString folder = QFileInfo(f).absolutePath();
        if (!folders.contains(folder)) folders.append(folder);
    }
    if (!w.watcher) {
        w.watcher = std::make_unique<QFileSystemWatcher>();
        // The notices go to the watch on its own thread, by way of the queue, which outlives
        // its thread; the watch may be gone by the time they land.
        const auto tell = [watch = w.watch, queue = w.queue](auto notice) {
            QMetaObject::invokeMethod(
                queue,
                [watch, notice] {
                    if (watch) notice(*watch);
                },
                Qt::QueuedConnection);
        };
        QObject::connect(w.watcher.get(), &QFileSystemWatcher::fileChanged, w.watcher.get(),
                         [tell](const QString &path) { tell([path](FileWatch &watch) { watch.fileNotice(path); }); });
        QObject::connect(w.watcher.get(), &QFileSystemWatcher::directoryChanged, w.watcher.get(),
                         [tell] { tell([](FileWatch &watch) { watch.folderNotice(); }); });
    }
    QFileSystemWatcher &watcher = *w.watcher;
    if (setUp) {
        const QStringList before = watcher.files() + watcher.directories();
        if (!before.isEmpty()) watcher.removePaths(before);
        if (!folders.isEmpty()) watcher.addPaths(folders);
    }
    QStringList appeared;
    const QStringList watched = watcher.files();
    for (qsizetype i = 0; i < files.size(); ++i)
        if (found.stamps[i].exists && !watched.contains(files[i])) appeared.append(files[i]);
    found.watchedAnew = !appeared.isEmpty() && watcher.addPaths(appeared).size() < appeared.size();
    return found;
}

void FileWatch::look(bool setUp)
{
    ++m_looking;
    m_queue.run<Look>(
        FileQueue::Kind::Read, this,
        [watcher = m_watcher, files = m_files, setUp] { return lookAt(*watcher, files, setUp); },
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
// replaced, and the refresh timer finds it either way.
void FileWatch::landed(const Look &found, bool setUp, const QSet<QString> &noticed)
{
    bool report = false;
    for (qsizetype i = 0; i < m_files.size() && i < found.stamps.size(); ++i) {
        const QString &f = m_files[i];
        const FileStamp &now = found.stamps[i];
        if (!setUp) {
            const bool changedHere = now != m_stamps.value(f) || noticed.contains(f);
            if (changedHere && now.exists) report = true;
        }
        m_stamps.insert(f, now);
    }
    if (found.watchedAnew) m_lookAgain = true;
    if (report) emit changed();
}

} // namespace kz
