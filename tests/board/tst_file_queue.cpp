// The desk's file queue: jobs run one after another in the order given, off the owner's thread,
// and their results come back on the owner's thread in that order; the owner's thread goes on
// while a job waits; a queue whose job does not end ends the program rather than run on into its
// teardown.
#include "board/FileQueue.h"

#include <QCoreApplication>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

// What a program's teardown stands for here: a static object whose destructor says that it ran.
struct Teardown {
    bool armed = false;
    ~Teardown()
    {
        if (armed) std::fputs("teardown\n", stdout);
    }
} g_teardown;

// A program (this one, started again with KZTEST_QUEUE_END set) that gives its queue a job, waits
// until the job runs and ends: "ends" a job that ends, "stuck" a job that waits a minute on a
// share that does not answer and the queue destroyed, "desk" the same on the desk's queue ended as
// the board's main ends it. Its lines go to a pipe, held in the stream's buffer until flushed.
int endingProgram(const QByteArray &how, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_teardown.armed = true;
    kz::FileQueue *queue = how == "desk" ? &kz::deskQueue() : new kz::FileQueue;
    QSemaphore started;
    queue->run<int>(
        kz::FileQueue::Kind::Read,
        [&started, stuck = how != "ends"] {
            std::puts("job started");
            if (!stuck) std::puts("job ended");
            started.release();
            if (stuck) {
                QThread::sleep(60);
                std::puts("job ended");
            }
            return 0;
        },
        {});
    started.acquire();
    std::puts("main ends");
    if (how == "desk") return kz::endDeskQueue(7);
    delete queue;
    return 0;
}

} // namespace

class TestFileQueue : public QObject {
    Q_OBJECT
private slots:
    void jobsRunAndEndInTheOrderGiven();
    void ownerThreadGoesOnWhileAJobWaits();
    void doneRunsOnlyWhileItsContextLives();
    void aJobThatDoesNotEndEndsTheProgram_data();
    void aJobThatDoesNotEndEndsTheProgram();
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

void TestFileQueue::aJobThatDoesNotEndEndsTheProgram_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("a job that ends") << QByteArray("ends") << 0
                                     << QByteArray("job started\njob ended\nmain ends\nteardown\n");
    QTest::newRow("a queue destroyed under a stuck job") << QByteArray("stuck") << EXIT_FAILURE
                                                          << QByteArray("job started\nmain ends\n");
    QTest::newRow("the desk's queue ended by main") << QByteArray("desk") << 7
                                                    << QByteArray("job started\nmain ends\n");
}

// The program ends with what it wrote flushed, and without its teardown, while its job still
// waits: nothing of it runs after main (the job would have written "job ended").
void TestFileQueue::aJobThatDoesNotEndEndsTheProgram()
{
    QFETCH(QByteArray, how);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KZTEST_QUEUE_END"), QString::fromLatin1(how));
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(program.waitForFinished(40000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QCOMPARE(program.readAllStandardOutput().replace("\r\n", "\n"), output);
}

int main(int argc, char **argv)
{
    if (const QByteArray how = qgetenv("KZTEST_QUEUE_END"); !how.isEmpty()) return endingProgram(how, argc, argv);
    QCoreApplication app(argc, argv);
    TestFileQueue test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_file_queue.moc"
