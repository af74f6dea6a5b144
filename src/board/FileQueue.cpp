#include "board/FileQueue.h"

#include "board/DataFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace kz {

FileQueue::FileQueue(QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_worker(new QObject)
{
    m_thread->setObjectName(QStringLiteral("FileQueue"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

FileQueue::~FileQueue() { end(EXIT_FAILURE); }

void FileQueue::end(int exitCode)
{
    if (!m_thread) return;
    // The quit is queued behind the jobs given, so every save given still runs.
    QMetaObject::invokeMethod(m_worker, [thread = m_thread] { thread->quit(); }, Qt::QueuedConnection);
    const bool savesToFinish = m_savesPending > 0 && !savesAbandoned();
    if (!m_thread->wait(QDeadlineTimer(savesToFinish ? finishTimeoutMs : leaveTimeoutMs))) {
        // The share does not answer. Destroying the thread under a job that may still write is
        // no way out, and neither is leaving it to run while the program's teardown goes on: the
        // process ends now, as it would have after the teardown.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    delete m_worker;
    m_worker = nullptr;
    delete m_thread;
    m_thread = nullptr;
    // The `done` functions of the jobs that ended meanwhile are not called.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    m_pending = 0;
    m_savesPending = 0;
}

void FileQueue::post(Kind kind, std::function<std::function<void()>()> job)
{
    if (!m_worker) return;
    ++m_pending;
    ++m_given;
    if (kind == Kind::Save) {
        ++m_savesPending;
        ++m_savesGiven;
    }
    QPointer<FileQueue> owner(this);
    QMetaObject::invokeMethod(
        m_worker,
        [owner, kind, job = std::move(job)] {
            std::function<void()> finish = job();
            if (!owner) return;
            QMetaObject::invokeMethod(
                owner.data(),
                [owner, kind, finish = std::move(finish)] {
                    // The job counts as ended before its `done` runs: a `done` that waits for
                    // the saves (a board closing) does not wait for itself.
                    --owner->m_pending;
                    ++owner->m_ended;
                    if (kind == Kind::Save) --owner->m_savesPending;
                    finish();
                    if (!owner) return;
                    emit owner->jobEnded(kind);
                    if (owner->m_pending == 0) emit owner->idle();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool FileQueue::waitUntilIdle(int ms)
{
    return waitUntil([this] { return m_pending == 0; }, ms);
}

bool FileQueue::waitUntilSaved(int ms)
{
    return waitUntil([this] { return m_savesPending == 0; }, ms);
}

bool FileQueue::waitUntilEnded(quint64 given, int ms)
{
    return waitUntil([this, given] { return m_ended >= given; }, ms);
}

bool FileQueue::waitUntil(const std::function<bool()> &ended, int ms)
{
    if (ended()) return true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &FileQueue::jobEnded, &loop, [&] {
        if (ended()) loop.quit();
    });
    timeout.start(ms);
    loop.exec();
    return ended();
}

namespace {
QPointer<FileQueue> g_deskQueue;
} // namespace

FileQueue &deskQueue()
{
    if (!g_deskQueue) {
        g_deskQueue = new FileQueue(QCoreApplication::instance());
        // Where main did not end it: ended first thing as the application object goes. Once that
        // has gone no thread is handed its events any more, so the jobs given would never run and
        // the queue's thread never end (end() would wait out finishTimeoutMs).
        qAddPostRoutine([] { delete g_deskQueue.data(); });
    }
    return *g_deskQueue;
}

int endDeskQueue(int exitCode)
{
    if (FileQueue *queue = g_deskQueue.data()) {
        queue->end(exitCode);
        delete queue;
    }
    return exitCode;
}

void queueSave(SaveWork work, std::function<void(const FileResult &)> done)
{
    deskQueue().run<FileResult>(
        FileQueue::Kind::Save,
        [work = std::move(work), s = boardState(), desk = processDesk()] { return work(s, desk); },
        std::move(done));
}

} // namespace kz
