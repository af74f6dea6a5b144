#pragma once
// BoardRefresh — what the board window's refresh reads, and when. The shared files are read
// through a RefreshCache, so a refresh that finds nothing changed costs a few stat() calls; and
// a file watch on pathfile.dat, person.dat and the user's memo file runs the refresh at once when
// another desk changes one of them, while Timer1 runs. Timer1 stays the refresh's clock: it finds
// every change on file systems that give no change notice.

#include "board/FileWatch.h"
#include "board/MemoFile.h"
#include "board/RefreshCache.h"

#include <QObject>

#include <optional>

class QTimer;

class BoardRefresh : public QObject {
    Q_OBJECT
public:
    // Timer1: changes noticed while it is off do nothing early.
    BoardRefresh(QTimer *timer1, QObject *parent);

    // pathfile.dat and the unread memos of the process's record. timerTick: the call comes from
    // Timer1 (every tenth such tick reads every file whatever its stamp).
    void readDataFolderAndUnread(bool timerTick);
    // person.dat, when it changed since the last read.
    kz::RefreshCache::PersonsLoad readPersons();
    // Watches the files of the present data folder and user (after start-up and every refresh).
    void watchFiles();

signals:
    // A watched file changed while Timer1 runs: time for a refresh.
    void changedOnDisk();
    // Memos were appended to the user's memo file and the unread ones rose: `first` is the first
    // of them, `count` how many arrived.
    void memosArrived(const kz::MemoRecord &first, int count);

private:
    void noticeArrivals();

    QTimer *m_timer1;
    kz::RefreshCache m_cache;
    kz::FileWatch *m_watch = nullptr; // none under KAZAMIBAN_NO_FILE_WATCH
    std::optional<kz::RefreshCache::MemoCount> m_memos; // as the last refresh found the memo file
};

// With KAZAMIBAN_TRACE_REFRESH set, writes "kazamiban-trace <event> <monotonic ns>" on stderr:
// how the propagation benchmark sees a change arrive. Silent otherwise.
void traceRefresh(const char *event);
