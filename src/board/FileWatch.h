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
// Its checks touch the files (a stat() per file on a notice), so the board keeps it on the desk's
// file queue's thread: a share that stops answering holds that thread, never the window's. Its
// watcher and timer are its children, so they move with it.

#include "board/FileStamp.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

namespace kz {

class FileWatch : public QObject {
    Q_OBJECT
public:
    explicit FileWatch(QObject *parent = nullptr);

    // Watches these files (host paths; empty ones are left out) and their folders. The same list
    // again changes nothing, so a refresh may call it every time.
    void watch(const QStringList &files);
    QStringList files() const { return m_files; }

signals:
    // One of the files changed, was replaced or appeared (not: disappeared).
    void changed();

private:
    void fileNotice(const QString &path);
    void folderNotice();
    void settle();
    void watchExisting();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QStringList m_files;
    QHash<QString, FileStamp> m_stamps;
    QSet<QString> m_noticed; // files that reported a change of their own since the last settle
};

} // namespace kz
