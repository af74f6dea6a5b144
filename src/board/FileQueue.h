#pragma once
// FileQueue — a desk's file work off the window's thread. Jobs run on the queue's own thread one
// after another, in the order they were given: two saves of the desk never overtake each other,
// and a read given after a save reads what the save wrote. When a job ends, what it gave back is
// handed to its `done` function on the thread that owns the queue (the window's thread).

#include "board/BoardState.h"
#include "board/DeskPaths.h"
#include "board/FileResult.h"

#include <QObject>
#include <QPointer>
#include <QtGlobal>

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
    // Lets the saves already given end (up to finishTimeoutMs) without calling their `done`
    // functions. Reads, and saves the user was told would not end (abandonSaves), are not waited
    // for beyond a moment: a share that does not answer never keeps the program from ending.
    ~FileQueue() override;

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

    // Moves the object (made on this thread) onto the queue's thread: its events are handled there
    // between jobs, so an object whose work touches the files never holds the owner's thread. It
    // is to be deleted with deleteLater().
    void adopt(QObject *object);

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

    // How long the destructor lets the jobs under way end before it leaves them to the process's
    // end.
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

// The process's desk's queue, made when first asked for; it ends as the application object goes.
FileQueue &deskQueue();

// A save's file work over a copy of the record and the desk as they were when it was given.
using SaveWork = std::function<FileResult(const BoardState &, const DeskPaths &)>;

// Gives a save to the desk's queue over a copy of the process's record and its desk as they are
// now; done gets its result on the window's thread when it ends.
void queueSave(SaveWork work, std::function<void(const FileResult &)> done);

} // namespace kz
