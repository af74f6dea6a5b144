// The desk's file queue: jobs run one after another in the order given, off the owner's thread,
// and their results come back on the owner's thread in that order; the owner's thread goes on
// while a job waits.
#include "board/FileQueue.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>

class TestFileQueue : public QObject {
    Q_OBJECT
private slots:
    void jobsRunAndEndInTheOrderGiven();
    void ownerThreadGoesOnWhileAJobWaits();
    void doneRunsOnlyWhileItsContextLives();
};

void TestFileQueue::jobsRunAndEndInTheOrderGiven()
{
    kz::FileQueue queue;
    QMutex mutex;
    QList<int> ran, ended;
    QSet<QThread *> workThreads;
    bool doneOnOwner = true;
    for (int i = 0; i < 50; ++i) {
        queue.run<int>(
            i % 3 ? kz::FileQueue::Kind::Save : kz::FileQueue::Kind::Read,
            [&, i] {
                const QMutexLocker lock(&mutex);
                ran << i;
                workThreads << QThread::currentThread();
                return i;
            },
            [&](const int &result) {
                ended << result;
                doneOnOwner = doneOnOwner && QThread::currentThread() == thread();
            });
    }
    QCOMPARE(queue.pending(), 50);
    QVERIFY(queue.waitUntilIdle(10000));
    QList<int> order;
    for (int i = 0; i < 50; ++i) order << i;
    QCOMPARE(ran, order);
    QCOMPARE(ended, order);
    QVERIFY(doneOnOwner);
    QCOMPARE(workThreads.size(), 1);
    QVERIFY(!workThreads.contains(thread()));
    QCOMPARE(queue.savesPending(), 0);
    QCOMPARE(queue.savesGiven(), quint64(33));
}

// The job waits for something only the owner's thread gives: it ends only while that thread runs.
void TestFileQueue::ownerThreadGoesOnWhileAJobWaits()
{
    kz::FileQueue queue;
    QSemaphore answer;
    bool ended = false;
    queue.run<bool>(kz::FileQueue::Kind::Save, [&answer] { return answer.tryAcquire(1, 30000); },
                    [&ended](const bool &got) { ended = got; });
    QTimer::singleShot(50, [&answer] { answer.release(); });
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
}

// A completion bound to an object gone before its job ended is dropped; the job itself still runs,
// and a completion bound to a living object is called.
void TestFileQueue::doneRunsOnlyWhileItsContextLives()
{
    kz::FileQueue queue;
    QSemaphore go;
    auto gone = std::make_unique<QObject>();
    QObject living;
    int ran = 0;
    QList<int> called;
    auto job = [&](int i) {
        queue.run<int>(kz::FileQueue::Kind::Save, i == 1 ? gone.get() : &living,
                       [&go, &ran, i] {
                           if (i == 1) go.tryAcquire(1, 30000);
                           ++ran;
                           return i;
                       },
                       [&called](const int &r) { called << r; });
    };
    job(1);
    job(2);
    gone.reset();
    go.release();
    QVERIFY(queue.waitUntilIdle(30000));
    QCOMPARE(ran, 2);
    QCOMPARE(called, QList<int>{2});
}

QTEST_GUILESS_MAIN(TestFileQueue)
#include "tst_file_queue.moc"
