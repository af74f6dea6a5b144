#pragma once
// FileQueue — a desk's file work off the window's thread. Jobs run on the queue's own thread one
// after another, in the order they were given: two saves of the desk never overtake each other,
// and a read given after a save reads what the save wrote. When a job ends, what it gave back is
// handed to its `done` function on the thread that owns the queue (the window's thread).
//
// The queue owns its thread and ends it (end(), or its destructor); a job that cannot end then
// ends the process with it, so that nothing the queue runs outlives it or the program's main.

#include "board/BoardState.h"
#include "board/DeskPaths.h"
#include "board/FileResult.h"

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <cstdlib>
#include <functional>
#include <memory>

class QThread;

namespace kz {

class FileQueue : public QObject {
    Q_OBJECT
public:
    // A save changes files; a read only reads them.
    enum class Kind { Read, Save };

    explicit FileQueue(QObject *parent = nullptr);
    // end(EXIT_FAILURE), when the owner did not end it with its program's exit code.
    ~FileQueue() override;

    // Ends the queue and its thread. The saves already given still run (up to finishTimeoutMs)
    // without their `done` functions being called; reads, and saves the user was told would not
    // end (abandonSaves), are given leaveTimeoutMs. When the thread has not ended by then (a job
    // waits on a share that does not answer), the process ends here and now with exitCode, its
    // standard streams flushed: a share that does not answer never keeps the program from ending,
    // and a job never runs on while the program's teardown (static destructors, the application
    // object) takes away what it uses. Jobs given after the end are dropped.
    void end(int exitCode);

    // Runs work() on the queue's thread after every job given before, then done(result) on the
    // owner's thread. `done` runs even when the caller is gone; it checks that itself.
    template <class R>
    void run(Kind kind, std::function<R()> work, std::function<void(const R &)> done)
    {
        post(kind, [work = std::move(work), done = std::move(done)]() -> std::function<void()> {
            auto result = std::make_shared<R>(work());
            return [done, result] {
                if (done) done(*result);
            };
        });
    }

    // The same with `done` bound to `context`, as Qt binds a call to its context object
    // (QMetaObject::invokeMethod(context, …)): done runs only while the context lives, so a
    // window closed while its file work ran is never called back.
    template <class R>
    void run(Kind kind, const QObject *context, std::function<R()> work, std::function<void(const R &)> done)
    {
        run<R>(kind, std::move(work), [guard = QPointer<const QObject>(context), done = std::move(done)](const R &r) {
            if (guard && done) done(r);
        });
    }

    // Jobs given and not yet ended.
    int pending() const { return m_pending; }
    int savesPending() const { return m_savesPending; }
    // Grows with every save given: a read that began at one value and ends at another may have
    // read the files before a save that the window already shows.
    quint64 savesGiven() const { return m_savesGiven; }

    // Runs the owner's event loop until every job given has ended or `ms` milliseconds passed;
    // true when everything ended.
    bool waitUntilIdle(int ms);
    // The same for the saves given only.
    bool waitUntilSaved(int ms);
    // The same for the jobs given so far (given() now): jobs given later are not waited for.
    bool waitUntilEnded(quint64 given, int ms);
    // Jobs given and jobs ended since the queue was made; jobs end in the order given.
    quint64 given() const { return m_given; }
    quint64 ended() const { return m_ended; }

    // The saves given so far are no longer waited for: the user was told that they did not end.
    void abandonSaves() { m_abandonedSaves = m_savesGiven; }
    // Whether saves are under way and every one of them was abandoned.
    bool savesAbandoned() const { return m_savesPending > 0 && m_savesGiven <= m_abandonedSaves; }

    // How long end() lets the saves under way end before it ends the process.
    static constexpr int finishTimeoutMs = 30000;
    // How long it lets the rest end: an idle thread ends at once.
    static constexpr int leaveTimeoutMs = 1000;

signals:
    // A job ended and its `done` ran.
    void jobEnded(kz::FileQueue::Kind kind);
    // The last job given ended.
    void idle();

private:
    void post(Kind kind, std::function<std::function<void()>()> job);
    bool waitUntil(const std::function<bool()> &ended, int ms);

    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr; // lives on m_thread; jobs are its queued calls
    int m_pending = 0;
    quint64 m_given = 0;
    quint64 m_ended = 0;
    int m_savesPending = 0;
    quint64 m_savesGiven = 0;
    quint64 m_abandonedSaves = 0;
};

// The process's desk's queue, made when first asked for. Its owner is the program's main: after
// the event loop (and the wait for the saves the user is shown) it ends the queue with
// endDeskQueue(exitCode) and returns what that gives. A program that does not is backed by
// the application object: as that goes, the queue is ended with EXIT_FAILURE for an exit code
// should its thread not end.
FileQueue &deskQueue();
// Ends the desk's queue, if one was made (see FileQueue::end), and gives back exitCode.
int endDeskQueue(int exitCode);

// A save's file work over a copy of the record and the desk as they were when it was given.
using SaveWork = std::function<FileResult(const BoardState &, const DeskPaths &)>;

// Gives a save to the desk's queue over a copy of the process's record and its desk as they are
// now; done gets its result on the window's thread when it ends.
void queueSave(SaveWork work, std::function<void(const FileResult &)> done);

} // namespace kz
