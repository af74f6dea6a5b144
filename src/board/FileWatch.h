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
// The watch lives on the thread that makes it (the window's). Everything that touches the files
// runs on a file queue's thread: the looks that a notice calls for (the files' stamps and which
// of them exist), and Qt's watcher itself, which looks a path up when it is given one. The watcher is made, given its paths and deleted there, by the looks and
// a last job; its notices and the looks' findings come to the watch's thread, where they are
// compared. A share that stops answering holds the queue's thread, never the watch's; while one
// look waits, the notices that come meanwhile make one more look after it.

#include "board/FileStamp.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace kz {

class FileQueue;

class FileWatch : public QObject {
    Q_OBJECT
public:
    // The looks run on `queue`, which outlives the watch.
    explicit FileWatch(FileQueue &queue, QObject *parent = nullptr);
    ~FileWatch() override;

    // Watches these files (host paths; empty ones are left out) and their folders. The same list
    // again changes nothing, so a refresh may call it every time.
    void watch(const QStringList &files);
    QStringList files() const { return m_files; }

signals:
    // One of the files changed, was replaced or appeared (not: disappeared).
    void changed();

private:
    // What one look found: the files' stamps in the order of the list, and whether it gave the
    // watcher files to watch anew.
    struct Look {
        QList<FileStamp> stamps;
        bool watchedAnew = false;
    };
    // Qt's watcher, on the queue's thread: made by the first look (Qt's Windows watcher ties
    // itself to the thread that makes it) and deleted by the job the watch's end gives.
    struct Watcher {
        QPointer<FileWatch> watch; // whom its notices go to, on the queue's owner's thread
        FileQueue *queue = nullptr;
        std::unique_ptr<QFileSystemWatcher> watcher;
    };
    static Look lookAt(Watcher &w, const QStringList &files, bool setUp);

    void fileNotice(const QString &path);
    void folderNotice();
    void settle();
    void look(bool setUp);
    void landed(const Look &found, bool setUp, const QSet<QString> &noticed);

    FileQueue &m_queue;
    std::shared_ptr<Watcher> m_watcher; // only the queue's jobs touch what it holds
    QTimer m_settle;
    QStringList m_files;
    quint64 m_listSerial = 0; // grows with each new list: a look at an older one is dropped
    QHash<QString, FileStamp> m_stamps;
    QSet<QString> m_noticed; // files that reported a change of their own since the last look
    int m_looking = 0;       // looks given and not landed
    bool m_lookAgain = false; // notices came while a look was under way
};

} // namespace kz
