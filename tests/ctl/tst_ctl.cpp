// kazamiban-ctl as scripts and other desks use it: each command run as a real process on a
// temporary desk (working directory) and shared folder, its exit code, its output and the bytes
// it leaves in the shared files.

#include "board/Cp932.h"
#include "board/LineFormat.h"
#include "board/MemoFile.h"

#include "support/Files.h"
#include "support/Office.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kztest;

namespace {

// Every file under a folder with its bytes: what a read-only command must leave as it found.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    const QDir dir(root);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (info.isDir()) {
            const auto inner = snapshot(info.filePath());
            for (auto it = inner.begin(); it != inner.end(); ++it)
                files.insert(it.key(), it.value());
        } else {
            files.insert(info.filePath(), readBytes(info.filePath()));
        }
    }
    return files;
}

QProcess *startCtl(const QString &workDir, const QStringList &args, QObject *parent = nullptr)
{
    auto *p = new QProcess(parent);
    p->setWorkingDirectory(workDir);
    p->start(QStringLiteral(KAZAMIBAN_CTL), args);
    return p;
}

} // namespace

class TestCtl : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QString m_desk;
    QString m_shared;

    QString shared(const QString &name) const { return m_shared + '/' + name; }
    QString local(const QString &name) const { return m_desk + '/' + name; }

    CtlRun ctl(const QStringList &args) { return kztest::ctl(m_desk, args, 30000); }

    // A fresh desk whose pathfile.dat names the shared folder, with three persons and a user.
    void makeDesk()
    {
        QDir root(m_tmp.path());
        QDir(root.filePath(QStringLiteral("desk"))).removeRecursively();
        QDir(root.filePath(QStringLiteral("shared"))).removeRecursively();
        QVERIFY(root.mkpath(QStringLiteral("desk")));
        QVERIFY(root.mkpath(QStringLiteral("shared")));
        m_desk = root.filePath(QStringLiteral("desk"));
        m_shared = root.filePath(QStringLiteral("shared"));
        writeBytes(local(QStringLiteral("pathfile.dat")), lines({m_shared + '/'}));
        writeBytes(local(QStringLiteral("parametr.dat")),
                   lines({" 10 ", " 5 ", " 1200 ", " 300 ", " 10 ", "山田"}));
        writeBytes(local(QStringLiteral("place.dat")), lines({" 2 ", "会議", "外出"}));
        writeBytes(local(QStringLiteral("denmoto.dat")), lines({" 1 ", "ABC商事"}));
        writeBytes(shared(QStringLiteral("person.dat")),
                   lines({" 3 ", "山田", "在席", "鈴木", "外出", "佐藤", "会議"}));
    }

private slots:
    void initTestCase() { QVERIFY(m_tmp.isValid()); }
    void init() { makeDesk(); }

    void personsListsIndexNameAndDestination()
    {
        const CtlRun r = ctl({QStringLiteral("persons")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("0\t山田\t在席\n1\t鈴木\t外出\n2\t佐藤\t会議\n"));

        // --desk and --folder: run from elsewhere, the folder given directly.
        QFile::remove(local(QStringLiteral("pathfile.dat")));
        QProcess p;
        p.setWorkingDirectory(m_tmp.path());
        p.start(QStringLiteral(KAZAMIBAN_CTL),
                {QStringLiteral("--desk"), m_desk, QStringLiteral("--folder=shared"),
                 QStringLiteral("persons")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).startsWith(u"0\t山田\t在席\n"));
    }

    void failuresAndUsageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHolds");
        QTest::newRow("no command") << QStringList{} << 2 << u"使い方"_qs;
        QTest::newRow("unknown command") << QStringList{"move"} << 2 << u"使い方"_qs;
        QTest::newRow("persons with a word") << QStringList{"persons", "x"} << 2 << u"使い方"_qs;
        QTest::newRow("set without destination") << QStringList{"set", "山田"} << 2 << u"使い方"_qs;
        QTest::newRow("option of another command")
            << QStringList{"set", "山田", "x", "--to", "鈴木"} << 2 << u"--to"_qs;
        QTest::newRow("memo send without --to") << QStringList{"memo", "send"} << 2 << u"--to"_qs;
        QTest::newRow("kind 4") << QStringList{"memo", "send", "--to", "鈴木", "--kind", "4"} << 2
                                << u"--kind"_qs;
        QTest::newRow("contact 3")
            << QStringList{"memo", "send", "--to", "鈴木", "--contact", "3"} << 2 << u"--contact"_qs;
        QTest::newRow("request -1")
            << QStringList{"memo", "send", "--to", "鈴木", "--request=-1"} << 2 << u"--request"_qs;
        QTest::newRow("kind not a number")
            << QStringList{"memo", "send", "--to", "鈴木", "--kind", "電話"} << 2 << u"--kind"_qs;
        QTest::newRow("no such person") << QStringList{"set", "田中", "外出"} << 1 << u"田中"_qs;
        QTest::newRow("memo to no such person")
            << QStringList{"memo", "send", "--to", "田中"} << 1 << u"田中"_qs;
        QTest::newRow("memo to an unsafe name")
            << QStringList{"memo", "send", "--to", "../鈴木"} << 1 << u"伝言ファイルの名前にできません"_qs;
        QTest::newRow("list of an unsafe name")
            << QStringList{"memo", "list", "a/b"} << 1 << u"伝言ファイルの名前にできません"_qs;
        QTest::newRow("emoji in a destination")
            << QStringList{"set", "鈴木", "😀"} << 1 << u"U+1F600"_qs;
        QTest::newRow("line break in a destination")
            << QStringList{"set", "鈴木", "外出\r\n佐藤"} << 1 << u"改行"_qs;
        QTest::newRow("emoji in a memo")
            << QStringList{"memo", "send", "--to", "鈴木", "--message", "了解😀"} << 1
            << u"U+1F600"_qs;
        QTest::newRow("memo to a device name")
            << QStringList{"memo", "send", "--to", "con.txt"} << 1 << u"装置名「CON」"_qs;
        QTest::newRow("memo to a name with ?")
            << QStringList{"memo", "send", "--to", "A?B"} << 1 << u"「?」"_qs;
        QTest::newRow("memo to a name ending in a dot")
            << QStringList{"memo", "send", "--to", "x."} << 1 << u"末尾"_qs;
        QTest::newRow("--strict with a value")
            << QStringList{"memo", "send", "--to", "鈴木", "--strict=1"} << 2 << u"--strict"_qs;
        QTest::newRow("desk that does not exist")
            << QStringList{"--desk", "/nonexistent/desk", "persons"} << 1
            << QDir::toNativeSeparators(u"/nonexistent/desk"_qs); // as the desk's system writes paths
    }
    void failuresAndUsageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHolds);
        const auto before = snapshot(m_tmp.path());
        const CtlRun r = ctl(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(stderrHolds), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        if (exitCode == 1) // one line, no usage text
            QCOMPARE(r.err.count(u'\n'), 1);
        // A refused command writes nothing: person.dat as it was, no memo file created.
        QCOMPARE(snapshot(m_tmp.path()), before);
    }

    void personsFailsWithoutPersonFile()
    {
        QFile::remove(shared(QStringLiteral("person.dat")));
        for (const char *command : {"persons", "set"}) {
            QStringList args{QString::fromLatin1(command)};
            if (args[0] == u"set")
                args << QStringLiteral("山田") << QStringLiteral("外出");
            const CtlRun r = ctl(args);
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(u"person.dat"), qPrintable(r.err));
        }
        QVERIFY(!QFileInfo::exists(shared(QStringLiteral("person.dat"))));
    }

    void setWritesCommasAsFullStopsInCodePage932()
    {
        const CtlRun r = ctl({QStringLiteral("set"), QStringLiteral("鈴木"), QStringLiteral("会議,3F,午後")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        // 山田 在席 / 鈴木 会議.3F.午後 / 佐藤 会議, every line ended by CR LF.
        const QByteArray expected = QByteArray::fromHex(
            "2033200d0a"
            "8e5293630d0a" "8ddd90c80d0a"
            "97e996d80d0a" "89ef8b632e33462e8cdf8ce30d0a"
            "8db293a10d0a" "89ef8b630d0a");
        QCOMPARE(readBytes(shared(QStringLiteral("person.dat"))), expected);
        // A leading "-" reaches the destination after "--".
        QCOMPARE(ctl({"set", "--", "佐藤", "-休み-"}).exitCode, 0);
        QVERIFY(ctl({"persons"}).out.endsWith(u"2\t佐藤\t-休み-\n"));
    }

    void memoSendThenListRoundTrip()
    {
        // One record already there and a partial one after it: the new memo is record 2, at 300.
        kz::MemoRecord first;
        first.status = 0;
        first.recipient = QStringLiteral("鈴木");
        first.message = QStringLiteral("前の伝言");
        const QByteArray firstBytes = first.toBytes().bytes;
        writeBytes(shared(QStringLiteral("鈴木.mem")), firstBytes + QByteArray(50, 'x'));

        const QString from = QStringLiteral("ABC商事 田中様");
        const CtlRun sent = ctl({"memo", "send", "--to", "鈴木", "--from", from, "--kind", "1",
                              "--contact", "1", "--request", "2", "--message", "折り返し不要です"});
        QCOMPARE(sent.exitCode, 0);
        QVERIFY(sent.err.isEmpty());

        const QByteArray file = readBytes(shared(QStringLiteral("鈴木.mem")));
        QCOMPARE(file.size(), 600);
        QCOMPARE(file.left(300), firstBytes);
        const QByteArray rec = file.mid(300);
        auto field = [&](int at, int width) { return rec.mid(at, width); };
        auto padded = [](const QString &text, int width) {
            QByteArray b = sjis(text);
            return b + QByteArray(width - b.size(), ' ');
        };
        QCOMPARE(field(0, 2), QByteArray::fromHex("0100"));
        QCOMPARE(field(2, 20), padded(u"鈴木"_qs, 20));
        QCOMPARE(field(44, 20), padded(u"山田"_qs, 20)); // taker: the desk's user
        QCOMPARE(field(64, 6), QByteArray::fromHex("010001000200"));
        QCOMPARE(field(70, 30), padded(from, 30));
        QCOMPARE(field(100, 200), padded(u"折り返し不要です"_qs, 200));
        const QString date = QString::fromLatin1(field(22, 12)).trimmed();
        const QString time = QString::fromLatin1(field(34, 10)).trimmed();
        QVERIFY2(QRegularExpression(u"^\\d{4}/\\d{2}/\\d{2}$"_qs).match(date).hasMatch(),
                 qPrintable(date));
        QVERIFY2(QRegularExpression(u"^\\d{1,2}:\\d{2}:\\d{2}$"_qs).match(time).hasMatch(),
                 qPrintable(time));

        const CtlRun listed = ctl({"memo", "list", "鈴木"});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out,
                 QStringLiteral("1\t0\t\t\t\t0\t0\t0\t\t前の伝言\n"
                                "2\t1\t%1\t%2\t山田\t1\t1\t2\t%3\t折り返し不要です\n")
                     .arg(date, time, from));

        // --taker overrides the desk's user; codes default to none.
        QCOMPARE(ctl({"memo", "send", "--to=鈴木", "--taker", "受付"}).exitCode, 0);
        const QByteArray third = readBytes(shared(QStringLiteral("鈴木.mem"))).mid(600);
        QCOMPARE(third.mid(44, 20), padded(u"受付"_qs, 20));
        QCOMPARE(third.mid(64, 6), QByteArray(6, '\0'));
    }

    void setStoresWhatEveryDeskReadsBack()
    {
        // A leading double quote would make every desk read only up to the next one, leading
        // blanks would be skipped: both are stored as the board's edit box stores them.
        QCOMPARE(ctl({"set", "鈴木", "  \"VIP\" 来訪中,3F"}).exitCode, 0);
        QCOMPARE(readBytes(shared(QStringLiteral("person.dat"))).split('\n').at(4),
                 sjis(u"＂VIP＂ 来訪中.3F"_qs) + "\r");
        QVERIFY(ctl({"persons"}).out.contains(u"1\t鈴木\t＂VIP＂ 来訪中.3F\n"));
    }

    void memoSendSaysWhatWasCut()
    {
        // 110 full-width characters are 220 bytes: the record keeps the first 100 characters.
        const QString message = QString(110, QChar(u'伝'));
        const QString from = QStringLiteral("株式会社ＡＢＣ商事　営業部　小林様");
        const QStringList args{"memo", "send", "--to", "鈴木", "--taker", "受付センター第一係担当", "--from", from,
                               "--message", message};
        const QString memoFile = shared(QStringLiteral("鈴木.mem"));

        const CtlRun strict = ctl(QStringList(args) << "--strict");
        QCOMPARE(strict.exitCode, 1);
        QVERIFY2(strict.err.contains(u"--message は 200 バイト") && strict.err.contains(u"--from は 30 バイト"),
                 qPrintable(strict.err));
        QVERIFY(!QFileInfo::exists(memoFile));

        const CtlRun sent = ctl(args);
        QCOMPARE(sent.exitCode, 0);
        QVERIFY2(sent.err.contains(u"--message は 200 バイト") && sent.err.contains(u"「"_qs + message.left(100) + u"」"_qs),
                 qPrintable(sent.err));
        QVERIFY2(sent.err.contains(u"「株式会社ＡＢＣ商事　営業部　小」"), qPrintable(sent.err));
        QVERIFY2(sent.err.contains(u"--taker は 20 バイトを超えています。入るのは「受付センター第一係担」まで"), qPrintable(sent.err));
        const QByteArray rec = readBytes(memoFile);
        QCOMPARE(rec.size(), 300);
        QCOMPARE(rec.mid(100, 200), sjis(message.left(100)));
    }

    void memoSendNeedsTheDesksName()
    {
        // parametr.dat that cannot be read to its sixth line (here a number that is none): no
        // taker, no memo.
        writeBytes(local(QStringLiteral("parametr.dat")), lines({" 10 ", "五", " 1200 ", " 300 ", " 10 ", "山田"}));
        const CtlRun r = ctl({"memo", "send", "--to", "鈴木"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(u"受付者") && r.err.contains(u"--taker") && r.err.contains(u"parametr.dat"),
                 qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(shared(QStringLiteral("鈴木.mem"))));
        QCOMPARE(ctl({"memo", "send", "--to", "鈴木", "--taker", "受付"}).exitCode, 0);
    }

    void memoListTrimsPaddingOfOtherPrograms()
    {
        // Fields padded with NULs instead of blanks, and a line break inside the message.
        QByteArray rec(300, '\0');
        rec[0] = 1;
        rec.replace(44, 4, sjis(u"受付"_qs));
        rec.replace(100, 6, QByteArray("ab\r\ncd"));
        writeBytes(shared(QStringLiteral("鈴木.mem")), rec);
        const CtlRun r = ctl({"memo", "list", "鈴木"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("1\t1\t\t\t受付\t0\t0\t0\t\tab cd\n"));
    }

    void failedOutputIsAFailure()
    {
        QProcess p;
        p.setWorkingDirectory(m_desk);
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(KAZAMIBAN_CTL), {QStringLiteral("persons")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(u"標準出力"));
    }

    void memoListOfMissingFileCreatesNothing()
    {
        const CtlRun r = ctl({"memo", "list", "佐藤"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFileInfo::exists(shared(QStringLiteral("佐藤.mem"))));
    }

    void checkFindsNothingOnSoundDesk()
    {
        QCOMPARE(ctl({"memo", "send", "--to", "山田", "--message", "了解"}).exitCode, 0);
        const auto before = snapshot(m_tmp.path());
        const CtlRun r = ctl({"check"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("問題は見つかりませんでした\n"));
        QCOMPARE(snapshot(m_tmp.path()), before);
    }

    void checkListsEveryFaultOfBrokenFolder()
    {
        // person.dat says 3 but holds two persons; place.dat has a byte that is no code page 932
        // text; denmoto.dat holds an entry after its count; a memo file ends in a partial record and holds an unknown status; a memo file
        // belongs to nobody on the board; the user is not on the board; a replace of person.dat
        // never finished.
        writeBytes(shared(QStringLiteral("person.dat")), lines({" 3 ", "山田", "在席", "鈴木", "外出"}));
        writeBytes(shared(QStringLiteral("person.dat.0badf00d.tmp")), lines({" 1 ", "山田", "在席"}));
        writeBytes(local(QStringLiteral("place.dat")), " 2 \r\n" + sjis(u"会議"_qs) + "\r\n\x81\r\n");
        writeBytes(local(QStringLiteral("parametr.dat")),
                   lines({" 10 ", " 5 ", " 1200 ", " 300 ", " 10 ", "高橋"}));
        writeBytes(local(QStringLiteral("denmoto.dat")), lines({" 1 ", "ABC商事", "本社"}));
        kz::MemoRecord odd;
        odd.status = 2;
        writeBytes(shared(QStringLiteral("山田.mem")), odd.toBytes().bytes + QByteArray(50, ' '));
        writeBytes(shared(QStringLiteral("退職者.mem")), QByteArray());

        const auto before = snapshot(m_tmp.path());
        const CtlRun r = ctl({"check"});
        QCOMPARE(r.exitCode, 1);
        const QStringList found = r.out.split(u'\n', Qt::SkipEmptyParts);
        const auto has = [&](const QString &file, const QString &where) {
            for (const QString &line : found)
                if (line.contains(file) && line.contains(where))
                    return true;
            return false;
        };
        QVERIFY2(has(u"place.dat"_qs, u" 3 行目"_qs), qPrintable(r.out));
        QVERIFY2(has(u"person.dat"_qs, u"行目"_qs), qPrintable(r.out));
        QVERIFY2(has(u"denmoto.dat"_qs, u" 3 行目"_qs), qPrintable(r.out));
        QVERIFY2(has(u"山田.mem"_qs, u"300 の倍数"_qs), qPrintable(r.out));
        QVERIFY2(has(u"山田.mem"_qs, u"1 件目"_qs), qPrintable(r.out));
        QVERIFY2(has(u"person.dat.0badf00d.tmp"_qs, u"書きかけ"_qs), qPrintable(r.out));
        QVERIFY(!r.out.contains(u"問題は見つかりませんでした"));
        QCOMPARE(snapshot(m_tmp.path()), before);

        // With the persons readable again, the memo file and the user of nobody on the board are
        // found too.
        writeBytes(shared(QStringLiteral("person.dat")), lines({" 1 ", "山田", "在席"}));
        const QString again = ctl({"check"}).out;
        QVERIFY2(again.contains(u"退職者.mem") && again.contains(u"名簿にいない"), qPrintable(again));
        QVERIFY2(again.contains(u"parametr.dat 6 行目") && again.contains(u"高橋"), qPrintable(again));
    }

    void checkFindsNamesAndValuesTheBoardCannotUse()
    {
        // Names no Windows desk can use for a memo file, an empty name, the user's name with a
        // blank at its end (the board opens "山田 .mem"), a line after the six of parametr.dat,
        // and layout values the board replaces by its defaults.
        writeBytes(shared(QStringLiteral("person.dat")),
                   lines({" 5 ", "山田", "在席", "CON", "", "A?B", "", "x.", "", "", ""}));
        writeBytes(local(QStringLiteral("parametr.dat")),
                   lines({" 0 ", " 5 ", " 1200 ", " -3 ", " 0 ", "山田 ", "余分"}));
        const CtlRun r = ctl({"check"});
        QCOMPARE(r.exitCode, 1);
        const QStringList expected{
            u"person.dat 4 行目: 名前「CON」"_qs, u"person.dat 6 行目: 名前「A?B」"_qs,
            u"person.dat 8 行目: 名前「x.」"_qs,  u"person.dat 10 行目: 名前が空"_qs,
            u"parametr.dat 6 行目: あなたの名前「山田 」は名簿の「山田」と末尾の空白が違う"_qs,
            u"parametr.dat 7 行目"_qs,           u"parametr.dat 1 行目: 行き先案内板の横並び数"_qs,
            u"parametr.dat 4 行目: 案内板の高さ"_qs, u"parametr.dat 5 行目: フォントのサイズ"_qs,
        };
        for (const QString &e : expected)
            QVERIFY2(r.out.contains(e), qPrintable(e + u"\n"_qs + r.out));
        QVERIFY2(!r.out.contains(u"parametr.dat 2 行目") && !r.out.contains(u"parametr.dat 3 行目"),
                 qPrintable(r.out));

        // A negative count reads no persons, and is a fault as in place.dat.
        writeBytes(shared(QStringLiteral("person.dat")), lines({" -2 ", "山田", "在席"}));
        writeBytes(local(QStringLiteral("parametr.dat")), lines({" 10 ", " 5 ", " 1200 ", " 300 ", " 10 ", ""}));
        const QString negative = ctl({"check"}).out;
        QVERIFY2(negative.contains(u"person.dat 1 行目: 人数 -2 が負の数"), qPrintable(negative));
    }

    // Several desks setting destinations at the same moment: each writer's last value survives
    // and person.dat is whole at every moment a reader looks.
    void concurrentWritersKeepEveryChange()
    {
        constexpr int kRounds = 50;
        const QStringList names = {QStringLiteral("山田"), QStringLiteral("鈴木"),
                                   QStringLiteral("佐藤")};
        writeBytes(shared(QStringLiteral("person.dat")),
                   lines({" 4 ", "山田", "", "鈴木", "", "佐藤", "", "高橋", "出張"}));
        const QString personFile = shared(QStringLiteral("person.dat"));

        QObject owner;
        QList<int> done(names.size(), 0);
        QStringList failures;
        std::function<void(int)> next = [&](int w) {
            QProcess *p = startCtl(m_desk,
                                   {"set", names[w], QStringLiteral("外出%1-%2").arg(w).arg(done[w])},
                                   &owner);
            QObject::connect(p, &QProcess::finished, &owner, [&, w, p](int code) {
                if (code != 0)
                    failures << QString::fromUtf8(p->readAllStandardError());
                p->deleteLater();
                if (++done[w] < kRounds)
                    next(w);
            });
        };
        for (int w = 0; w < names.size(); ++w)
            next(w);

        // Watch person.dat while they write: it must always parse whole, four persons. On
        // Windows a file being replaced cannot be opened for a moment (readers try again), so
        // there only what opens is judged.
        int reads = 0, unopened = 0;
        QStringList malformed;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QFile file(personFile);
            if (!file.open(QIODevice::ReadOnly)) {
                ++unopened;
                return;
            }
            const QByteArray bytes = file.readAll();
            kz::LineReader reader(bytes);
            qint16 count = 0;
            QString text;
            bool ok = reader.readInteger(count) && count == 4;
            for (int i = 0; ok && i < 2 * count; ++i)
                ok = reader.readText(text);
            ok = ok && reader.atEnd() && bytes.endsWith("\r\n");
            if (!ok)
                malformed << QString::fromLatin1(bytes.toHex());
            ++reads;
        });
        watcher.start(1);

        const auto finished = [&] {
            for (int d : done)
                if (d < kRounds)
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 240000);
        watcher.stop();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QVERIFY2(malformed.isEmpty(), qPrintable(malformed.value(0)));
        QVERIFY(reads > 0);
#ifndef Q_OS_WIN
        QCOMPARE(unopened, 0);
#endif

        const CtlRun r = ctl({"persons"});
        QCOMPARE(r.out, QStringLiteral("0\t山田\t外出0-%1\n1\t鈴木\t外出1-%1\n2\t佐藤\t外出2-%1\n"
                                       "3\t高橋\t出張\n")
                            .arg(kRounds - 1));
    }
};

QTEST_GUILESS_MAIN(TestCtl)
#include "tst_ctl.moc"
