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

QTEST_GUILESS_MAIN(TestFileQueue)
#include "tst_file_queue.moc"
