#pragma once
// FileWatch — tells at once when one of a few files changes, so that a change another desk saves
// in the shared folder shows without waiting for the next refresh. It watches the files and the
// folders they lie in: a file replaced by a rename (how person.dat is saved) drops out of the
// file system's watch and is watched again when its folder reports the new one. Bursts of notices
// (a save touches a lock file, a temporary file and the file itself) are reported once.
//
// Where the file system gives no change notice (many network shares), nothing is reported and the
// refresh timer alone finds the change.
//
// The watcher lives on the thread that makes the watch (the window's); the looks at the files
// that a notice calls for (their stamps, which of them exist, whether their folders are there)
// run as reads on a file queue and are compared on the watch's thread when they land. A share
// that stops answering holds the queue's thread, never the watch's; while one look waits, the
// notices that come meanwhile make one more look after it. Qt's watcher itself looks a path up
// when it is added: it is only given folders and files that a look has just found there.

#include "board/FileStamp.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

namespace kz {

class FileQueue;

class FileWatch : public QObject {
    Q_OBJECT
public:
    // The looks run on `queue`, which outlives the watch.
    explicit FileWatch(FileQueue &queue, QObject *parent = nullptr);

    // Watches these files (host paths; empty ones are left out) and their folders. The same list
    // again changes nothing, so a refresh may call it every time.
    void watch(const QStringList &files);
    QStringList files() const { return m_files; }

signals:
    // One of the files changed, was replaced or appeared (not: disappeared).
    void changed();

private:
    // What one look found: the files' stamps in the order of the list, and (when asked) the
    // folders among theirs that are there.
    struct Look {
        QList<FileStamp> stamps;
        QStringList folders;
    };
    static Look lookAt(const QStringList &files, bool folders);

    void fileNotice(const QString &path);
    void folderNotice();
    void settle();
    void look(bool setUp);
    void landed(const Look &found, bool setUp, const QSet<QString> &noticed);

    FileQueue &m_queue;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QStringList m_files;
    quint64 m_listSerial = 0; // grows with each new list: a look at an older one is dropped
    QHash<QString, FileStamp> m_stamps;
    QSet<QString> m_noticed; // files that reported a change of their own since the last look
    int m_looking = 0;       // looks given and not landed
    bool m_lookAgain = false; // notices came while a look was under way
};

} // namespace kz
