#pragma once
// BoardRefresh — what the board window's refresh reads, and when. The shared files are read
// through a RefreshCache on the desk's file queue, off the window's thread, so a refresh that
// finds nothing changed costs a few stat() calls and a share that stalls never stops the window.
// A file watch on pathfile.dat, person.dat and the user's memo file runs the refresh at once when
// another desk changes one of them, while Timer1 runs. Timer1 stays the refresh's clock: it finds
// every change on file systems that give no change notice.

#include "board/BoardState.h"
#include "board/FileWatch.h"
#include "board/MemoFile.h"
#include "board/RefreshCache.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

class BoardRefresh : public QObject {
    Q_OBJECT
public:
    // What one refresh read: the record as it was when the refresh began, with pathfile.dat, the
    // unread memos and (when persons.read) person.dat read into it.
    struct Read {
        kz::BoardState state;
        kz::RefreshCache::PersonsLoad persons;
        std::optional<kz::MemoRecord> arrived; // the first of the memos that arrived, if any
        qint32 arrivedRecord = 0;              // its record number
        int arrivedCount = 0;
        bool waitingAtStart = false; // the memos were unread already when the board started
    };

    // Timer1: changes noticed while it is off do nothing early.
    BoardRefresh(QTimer *timer1, QObject *parent);
    ~BoardRefresh() override;

    // Reads pathfile.dat, the unread memos and person.dat into a copy of the record on the desk's
    // file queue, then calls done on the window's thread, while this object lives. timerTick: the
    // call comes from Timer1 (every tenth such tick reads every file whatever its stamp);
    // readAll: read every file whatever its stamp.
    void read(bool timerTick, bool readAll, std::function<void(const Read &)> done);
    // The first refresh tells nothing of the memos waiting (a restart of the board: the user was
    // told when it first started).
    void keepQuietAboutWaiting() { m_reader->tellWaiting = false; }
    // Sets the file watch up (once the board has been shown: the start does not wait for it, nor
    // for its first look at the files on the desk's file queue) and watches the files.
    void startWatching();
    // Watches the files of the present data folder and user (after start-up and every refresh),
    // once the watch is set up. The watch's looks at the files run on the desk's file queue: they
    // touch the share.
    void watchFiles();
    // The file watch, or nullptr before it is set up and under KAZAMIBAN_NO_FILE_WATCH.
    kz::FileWatch *fileWatch() const { return m_watch; }

signals:
    // A watched file changed while Timer1 runs: time for a refresh.
    void changedOnDisk();
    // Memos were appended to the user's memo file and the unread ones rose: `first` is the first
    // of them, record number `record`, `count` how many arrived. At the board's first start in
    // the process (atStart) the memos unread then count as arrived, once.
    void memosArrived(const kz::MemoRecord &first, qint32 record, int count, bool atStart);

private:
    // What the reads keep between refreshes. Used on the file queue's thread only; shared so that
    // a read under way outlives the window.
    struct Reader {
        kz::RefreshCache cache;
        std::optional<kz::RefreshCache::MemoCount> memos; // as the last refresh found the memo file
        bool tellWaiting = true; // the first refresh tells of the memos waiting
    };
    static void noticeArrivals(Reader &reader, Read &r, const kz::DeskPaths &desk);

    QTimer *m_timer1;
    std::shared_ptr<Reader> m_reader = std::make_shared<Reader>();
    kz::FileWatch *m_watch = nullptr; // a child; none before startWatching() and under KAZAMIBAN_NO_FILE_WATCH
};

// With KAZAMIBAN_TRACE_REFRESH set, writes "kazamiban-trace <event> <monotonic ns>" on stderr:
// how the propagation benchmark sees a change arrive. Silent otherwise.
void traceRefresh(const char *event);
