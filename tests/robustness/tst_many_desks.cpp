// Many desks on one shared folder, as real processes: eight kazamiban-ctl desks setting their own
// destinations while this process's board refreshes without pause; a desk that rewrites
// person.dat in place a few bytes at a time; eight desks sending memos to one person while that
// person's board counts and deletes them. Nothing may be lost, torn or shown as missing.

#include "board/BoardState.h"
#include "board/DataFiles.h"
#include "board/MemoFile.h"
#include "mainwindow/Form1.h"

#include "support/Boxes.h"
#include "support/FileWork.h"
#include "support/Office.h"
#include "support/TestMain.h"
#include "support/Board.h"
#include "support/Widgets.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace kztest;

namespace {

const QString kOwner = QStringLiteral("山田");

QStringList deskNames(int n)
{
    QStringList names;
    for (int i = 1; i <= n; ++i) names << QStringLiteral("席%1").arg(i);
    return names;
}

// A desk that does not follow the board's protocol: it empties person.dat where it stands and
// writes it again a few bytes at a time, alternating between two versions, until stopped.
class InPlaceWriter {
public:
    InPlaceWriter(QString path, QList<QByteArray> versions, int chunk, int pauseMs)
        : m_path(std::move(path)), m_versions(std::move(versions)), m_chunk(chunk), m_pauseMs(pauseMs)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~InPlaceWriter() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    int rewrites() const { return m_rewrites; }

private:
    void run()
    {
        for (int v = 0; !m_stop; v = (v + 1) % int(m_versions.size())) {
            const QByteArray &bytes = m_versions[v];
            // Unbuffered, so that each chunk reaches the file before the pause.
            QFile file(m_path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return;
            for (qsizetype at = 0; at < bytes.size(); at += m_chunk) {
                const qsizetype n = std::min<qsizetype>(m_chunk, bytes.size() - at);
                if (file.write(bytes.constData() + at, n) != n) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(m_pauseMs));
            }
            file.close();
            ++m_rewrites;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    QString m_path;
    QList<QByteArray> m_versions;
    int m_chunk, m_pauseMs;
    std::atomic_bool m_stop = false;
    std::atomic_int m_rewrites = 0;
    std::thread m_thread;
};

} // namespace

class TestManyDesks : public QObject {
    Q_OBJECT
    Office *office = nullptr;

private slots:
    void initTestCase() { office = new Office(kOwner); }
    void init() { office->clearShare(); }
    void cleanup() { closeBoard(); }
    void cleanupTestCase() { delete office; }

    void eightDesksKeepEveryDestination();
    void inPlaceWriterIsRiddenOut_data();
    void inPlaceWriterIsRiddenOut();
    void eightDesksSendMemosToOne();
    void desksWithShiftedClocksKeepEveryDestination();
};

// Eight desks each set their own person's destination `rounds` times ("d<desk>-<round>"), all at
// once, while the board refreshes as fast as it can. Every refresh must read person.dat whole
// (the eight names, each destination one a desk wrote), no destination may ever go back to an
// earlier round (an update lost, if only for a moment), and at the end every person shows the
// last round.
void TestManyDesks::eightDesksKeepEveryDestination()
{
    constexpr int kDesks = 8;
    const int kRounds = rounds(200);
    const QStringList names = deskNames(kDesks);
    writeBytes(office->shared(QStringLiteral("person.dat")), personDat(names, {}));

    MessageBoxes box;
    Form1 *board = openBoard();
    QCOMPARE(kz::boardState().personCount, qint16(kDesks));

    std::vector<std::unique_ptr<QTemporaryDir>> desks;
    QList<QString> dirs;
    for (int d = 0; d < kDesks; ++d) {
        desks.push_back(office->otherDesk(QString(), d));
        dirs << desks.back()->path();
    }

    const QRegularExpression written(QStringLiteral("^d(\\d+)-(\\d+)$"));
    QList<int> lastSeen(kDesks, -1);
    int refreshes = 0, torn = 0, wentBack = 0, missing = 0;
    QStringList faults;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        tick("Timer1");
        ++refreshes;
        const kz::BoardState &s = kz::boardState();
        if (s.personFileMissing) ++missing;
        bool whole = s.personCount == kDesks;
        for (int i = 0; whole && i < kDesks; ++i) {
            if (s.personNames[i] != names[i]) whole = false;
            const QString place = s.personPlaces[i];
            if (place.isEmpty()) continue;
            const auto m = written.match(place);
            if (!m.hasMatch() || m.captured(1).toInt() != i) {
                whole = false;
                continue;
            }
            const int round = m.captured(2).toInt();
            if (round < lastSeen[i]) {
                ++wentBack;
                faults << QStringLiteral("%1: %2 after %3").arg(names[i]).arg(round).arg(lastSeen[i]);
            }
            lastSeen[i] = std::max(lastSeen[i], round);
        }
        if (!whole) ++torn;
    });
    // Back to back on the local disk. On a file share a refresh takes milliseconds: every 50 ms,
    // so that the board's reads leave the share's client room for the desks' saves and the
    // refreshes leave this process's event loop room to hear of the desks' ends.
    driver.start(onShare() ? 50 : 0);

    QElapsedTimer clock;
    clock.start();
    Desks writers(dirs, kRounds, [&](int d, int r) {
        return QStringList{QStringLiteral("set"), names[d], QStringLiteral("d%1-%2").arg(d).arg(r)};
    });
    QTRY_VERIFY_WITH_TIMEOUT(writers.finished(), (onShare() ? 1200000 : 280000));
    driver.stop();
    qInfo("%d desks x %d destinations in %lld ms; %d board refreshes meanwhile", kDesks, kRounds,
          clock.elapsed(), refreshes);

    QVERIFY2(writers.failures().isEmpty(), qPrintable(writers.failures().mid(0, 5).join(u'\n')));
    QVERIFY(refreshes > 0);
    QCOMPARE(missing, 0);
    QCOMPARE(torn, 0);
    QVERIFY2(wentBack == 0, qPrintable(faults.mid(0, 5).join(u'\n')));
    QCOMPARE(box.count(), 0);

    tick("Timer1");
    QStringList last;
    for (int d = 0; d < kDesks; ++d) last << QStringLiteral("d%1-%2").arg(d).arg(kRounds - 1);
    QCOMPARE(readBytes(office->shared(QStringLiteral("person.dat"))), personDat(names, last));
    for (int d = 0; d < kDesks; ++d) QTRY_COMPARE(element(board, QStringLiteral("Label2"), d)->text(), last[d]);
    QCOMPARE(kz::boardState().personFileMissing, qint16(0));
    QCOMPARE(office->leftBehind(), QStringList());
}

void TestManyDesks::inPlaceWriterIsRiddenOut_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("riddenOut");
    // person.dat below is 107 bytes: a rewrite takes about 14 ms, 70 ms, 270 ms and over 2 s. The
    // board re-reads a file caught half-written for up to a second.
    QTest::newRow("16 bytes every 2 ms") << 16 << 2 << true;
    QTest::newRow("8 bytes every 5 ms") << 8 << 5 << true;
    QTest::newRow("4 bytes every 10 ms") << 4 << 10 << true;
    QTest::newRow("1 byte every 20 ms") << 1 << 20 << false;
}

// A desk without the board's protocol rewrites person.dat in place, slowly. While the rewrite
// takes less than the board's re-reading, every refresh reads one of the two whole versions and
// never says the file is missing. A slower one may make the board say so, but even then no
// destination shown is cut short.
void TestManyDesks::inPlaceWriterIsRiddenOut()
{
    QFETCH(int, chunk);
    QFETCH(int, pauseMs);
    QFETCH(bool, riddenOut);
    if (onShare()) QSKIP("a writer outside the protocol, timed for the local disk");
#ifdef Q_OS_WIN
    // Under Wine a read of person.dat costs several times what it does on Linux, so the writer's
    // pace no longer says whether the board's second of re-reading covers a rewrite.
    QSKIP("a writer outside the protocol, timed for a Linux desk's file calls");
#endif
    const QStringList names = {QStringLiteral("山田"), QStringLiteral("鈴木"), QStringLiteral("佐藤"),
                               QStringLiteral("高橋"), QStringLiteral("田中")};
    const QStringList first = {QStringLiteral("会議室"), QStringLiteral("外出中"), QStringLiteral("在席"),
                               QStringLiteral("出張（大阪）"), QStringLiteral("休み")};
    const QStringList second = {QStringLiteral("在席"), QStringLiteral("帰社"), QStringLiteral("会議室Ｂ"),
                                QStringLiteral("出張（大阪）"), QStringLiteral("午後出社予定")};
    const QString path = office->shared(QStringLiteral("person.dat"));
    writeBytes(path, personDat(names, first));

    MessageBoxes box;
    openBoard();
    QCOMPARE(kz::boardState().personCount, qint16(5));

    InPlaceWriter writer(path, {personDat(names, second), personDat(names, first)}, chunk, pauseMs);
    int refreshes = 0, torn = 0;
    QString example;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500 || writer.rewrites() < (riddenOut ? 4 : 1)) {
        tick("Timer1");
        ++refreshes;
        const kz::BoardState &s = kz::boardState();
        QStringList places;
        for (int i = 0; i < s.personCount; ++i) places << s.personPlaces[i];
        bool cut = s.personCount != 5;
        for (int i = 0; !cut && i < 5; ++i) cut = places[i] != first[i] && places[i] != second[i];
        if (cut || (riddenOut && places != first && places != second)) {
            ++torn;
            example = places.join(u'|');
        }
        if (s.personFileMissing || clock.elapsed() > 60000) break;
        QCoreApplication::processEvents();
    }
    writer.stop();
    qInfo("%d rewrites, %d refreshes, person.dat %s", writer.rewrites(), refreshes,
          kz::boardState().personFileMissing ? "reported missing" : "always read");
    if (riddenOut) {
        QCOMPARE(kz::boardState().personFileMissing, qint16(0));
        QCOMPARE(box.count(), 0);
    }
    QVERIFY2(torn == 0, qPrintable(example));
}

// Eight desks (four on a file share) send `rounds` memos each to one person, all at once, each memo tagged with its desk
// and round; meanwhile that person's board refreshes (counting the unread memos) and reads and
// deletes them as they arrive. In the end the file holds every memo exactly once, whole, and
// exactly the ones the board deleted are marked deleted.
void TestManyDesks::eightDesksSendMemosToOne()
{
    // Over a file share each memo costs some tens of milliseconds: four desks there.
    const int kDesks = onShare() ? 4 : 8;
    const int kRounds = rounds(onShare() ? 50 : 200);
    QStringList names = deskNames(kDesks);
    names.prepend(kOwner);
    writeBytes(office->shared(QStringLiteral("person.dat")), personDat(names, {}));

    MessageBoxes box;
    openBoard();
    QCOMPARE(kz::boardState().userName, kOwner);

    std::vector<std::unique_ptr<QTemporaryDir>> desks;
    QList<QString> dirs;
    for (int d = 0; d < kDesks; ++d) {
        desks.push_back(office->otherDesk(names[d + 1], d));
        dirs << desks.back()->path();
    }

    QSet<QString> deletedTags;
    QStringList faults;
    qint32 after = 0;
    int refreshes = 0, sawUnread = 0;
    QTimer owner;
    QObject::connect(&owner, &QTimer::timeout, [&] {
        tick("Timer1");
        ++refreshes;
        sawUnread += kz::boardState().hasUnread;
        // Read the next unread memo and delete it, as the memo button and Delete do.
        const kz::FindResult next = kz::findNextUnread(after);
        if (next.outcome != kz::FindResult::Outcome::Found) return;
        const QString tag = next.record.message.trimmed();
        if (const kz::FileResult r = kz::deleteMemo(next.lastRead); !r) faults << r.message();
        if (deletedTags.contains(tag)) faults << QStringLiteral("shown twice: ") + tag;
        deletedTags.insert(tag);
        after = next.lastRead;
    });
    owner.start(onShare() ? 50 : 0); // as the destinations test: room for the event loop on a share

    QElapsedTimer clock;
    clock.start();
    Desks senders(dirs, kRounds, [&](int d, int r) {
        return QStringList{QStringLiteral("memo"), QStringLiteral("send"), QStringLiteral("--to"), kOwner,
                           QStringLiteral("--from"), names[d + 1], QStringLiteral("--message"),
                           QStringLiteral("tag-%1-%2").arg(d).arg(r)};
    });
    QTRY_VERIFY_WITH_TIMEOUT(senders.finished(), (onShare() ? 1200000 : 280000));
    owner.stop();
    qInfo("%d desks x %d memos in %lld ms; %d refreshes, %d memos deleted meanwhile", kDesks, kRounds,
          clock.elapsed(), refreshes, int(deletedTags.size()));
    QVERIFY2(senders.failures().isEmpty(), qPrintable(senders.failures().mid(0, 5).join(u'\n')));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 5).join(u'\n')));
    QVERIFY(sawUnread > 0);
    QCOMPARE(box.count(), 0);

    const QByteArray bytes = readBytes(office->shared(kOwner + QStringLiteral(".mem")));
    QCOMPARE(bytes.size(), qsizetype(kDesks) * kRounds * kz::MemoRecord::kSize);
    QSet<QString> tags;
    int duplicates = 0, foreign = 0, wrongStatus = 0;
    for (qsizetype at = 0; at < bytes.size(); at += kz::MemoRecord::kSize) {
        const kz::MemoRecord r = kz::MemoRecord::fromBytes(bytes.constData() + at);
        const QString tag = r.message.trimmed();
        if (tags.contains(tag)) ++duplicates;
        tags.insert(tag);
        if (r.recipient.trimmed() != kOwner || !tag.startsWith(QStringLiteral("tag-"))) ++foreign;
        if (r.status != (deletedTags.contains(tag) ? 0 : 1)) ++wrongStatus;
    }
    QCOMPARE(duplicates, 0);
    QCOMPARE(foreign, 0);
    QCOMPARE(wrongStatus, 0);
    for (int d = 0; d < kDesks; ++d)
        for (int r = 0; r < kRounds; ++r) QVERIFY(tags.contains(QStringLiteral("tag-%1-%2").arg(d).arg(r)));
    QCOMPARE(office->leftBehind(), QStringList());
}

// Four desks whose clocks differ from each other (and from the server's) by up to two hours, as in
// an office without time synchronisation, each dating its lock files by its own clock: no desk
// takes another's live lock for stale, so every destination arrives and none goes back.
void TestManyDesks::desksWithShiftedClocksKeepEveryDestination()
{
    constexpr int kDesks = 4;
    const int kRounds = rounds(50);
    const QList<int> shifts = {-3600, -10, 10, 3600};
    const QStringList names = deskNames(kDesks);
    writeBytes(office->shared(QStringLiteral("person.dat")), personDat(names, {}));
    std::vector<std::unique_ptr<QTemporaryDir>> desks;
    QList<QString> dirs;
    for (int d = 0; d < kDesks; ++d) {
        desks.push_back(office->otherDesk(QString(), d));
        dirs << desks.back()->path();
    }
    QList<int> lastSeen(kDesks, -1);
    int wentBack = 0;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        const QByteArray bytes = readBytes(office->shared(QStringLiteral("person.dat")));
        for (int d = 0; d < kDesks; ++d) {
            const QRegularExpression m(QStringLiteral("d%1-(\\d+)\r").arg(d));
            const auto found = m.match(kz::cp932::decode(bytes));
            if (!found.hasMatch()) continue;
            const int round = found.captured(1).toInt();
            if (round < lastSeen[d]) ++wentBack;
            lastSeen[d] = std::max(lastSeen[d], round);
        }
    });
    reader.start(onShare() ? 50 : 5);
    Desks writers(
        dirs, kRounds,
        [&](int d, int r) { return QStringList{QStringLiteral("set"), names[d], QStringLiteral("d%1-%2").arg(d).arg(r)}; },
        [&](int d) { return QStringList{QStringLiteral("KAZAMIBAN_TEST_CLOCK_SHIFT_S=%1").arg(shifts[d])}; });
    QTRY_VERIFY_WITH_TIMEOUT(writers.finished(), (onShare() ? 600000 : 120000));
    reader.stop();
    QVERIFY2(writers.failures().isEmpty(), qPrintable(writers.failures().mid(0, 5).join(u'\n')));
    QCOMPARE(wentBack, 0);
    QStringList last;
    for (int d = 0; d < kDesks; ++d) last << QStringLiteral("d%1-%2").arg(d).arg(kRounds - 1);
    QCOMPARE(readBytes(office->shared(QStringLiteral("person.dat"))), personDat(names, last));
    QCOMPARE(office->leftBehind(), QStringList());
}

KZTEST_MAIN(TestManyDesks)

#include "tst_many_desks.moc"
