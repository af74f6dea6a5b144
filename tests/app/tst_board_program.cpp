// The board program as the desktop starts it: the desk folder from --desk, its own desk folder
// for a start from the menu (--own-desk, created at the first start), one board per desk (a
// second start in the same desk hands over to the running board and ends), and the start at
// login switched on and off with --autostart.
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kBoard = QStringLiteral(KAZAMIBAN_BIN_DIR "/kazamiban");

// A board process on the offscreen platform, with its data and config folders in `home`.
struct Board {
    QProcess process;
    Board(const QString &home, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("KAZAMIBAN_TRACE_REFRESH"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(kBoard, args);
    }
    ~Board()
    {
        process.kill();
        process.waitForFinished();
    }
    QByteArray err;
    // Whether the board has finished its start-up (it says so on stderr when traced).
    bool started()
    {
        err += process.readAllStandardError();
        return err.contains("kazamiban-trace started");
    }
};

// A desk whose shared folder holds a person.dat, so that the board starts without a message.
void makeDesk(const QString &desk)
{
    QDir().mkpath(desk + QStringLiteral("/share"));
    kztest::writeBytes(desk + QStringLiteral("/pathfile.dat"), kztest::lines({desk + QStringLiteral("/share/")}));
    kztest::writeBytes(desk + QStringLiteral("/share/person.dat"), kztest::personDat(QList<kztest::Person>{}));
}

// A start in a desk whose board runs: it hands over and ends without opening a board.
void handsOver(const QString &home, const QStringList &args)
{
    Board start(home, args);
    QVERIFY(start.process.waitForFinished(20000));
    QCOMPARE(start.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(start.process.exitCode(), 0);
    QVERIFY(!start.started());
}

} // namespace

class TestBoardProgram : public QObject {
    Q_OBJECT
private slots:
    void deskThatIsNoFolderIsRefused()
    {
        QTemporaryDir home;
        Board board(home.path(), {QStringLiteral("--desk"), home.filePath(QStringLiteral("none"))});
        QVERIFY(board.process.waitForFinished(20000));
        QCOMPARE(board.process.exitCode(), 1);
        QVERIFY(QString::fromUtf8(board.process.readAllStandardError())
                    .contains(QStringLiteral("机のフォルダがありません")));
    }

    void menuStartCreatesItsOwnDesk()
    {
#ifdef Q_OS_WIN
        QSKIP("The desk of a menu start lies in the XDG data folder of a Linux desktop");
#endif
        QTemporaryDir home;
        Board board(home.path(), {QStringLiteral("--own-desk")});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home.filePath(QStringLiteral("data/kazamiban"))).isDir(), 20000);
        QCOMPARE(board.process.state(), QProcess::Running);
    }

    void secondStartInTheSameDeskHandsOver()
    {
#ifdef Q_OS_WIN
        QSKIP("The Qt for Windows built here has no network module: a second start says in a message box that the "
              "board runs, and waits for its OK");
#endif
        QTemporaryDir home;
        const QString deskA = home.filePath(QStringLiteral("a")), deskB = home.filePath(QStringLiteral("b"));
        makeDesk(deskA);
        makeDesk(deskB);
        Board first(home.path(), {QStringLiteral("--desk"), deskA});
        QTRY_VERIFY_WITH_TIMEOUT(first.started(), 20000);

        handsOver(home.path(), {QStringLiteral("--desk=") + deskA + QStringLiteral("/.")});
        QCOMPARE(first.process.state(), QProcess::Running);

        Board other(home.path(), {QStringLiteral("--desk"), deskB}); // another desk: a board of its own
        QTRY_VERIFY_WITH_TIMEOUT(other.started(), 20000);
    }

    // A board that was killed leaves its socket behind: the next start finds nobody answering
    // there, opens the board, and answers the starts after it.
    void startAfterAKilledBoardTakesItsPlace()
    {
#ifdef Q_OS_WIN
        QSKIP("On Windows the system lets go of the desk's name when the board ends, however it ends");
#endif
        QTemporaryDir home;
        const QString desk = home.filePath(QStringLiteral("a"));
        makeDesk(desk);
        {
            Board killed(home.path(), {QStringLiteral("--desk"), desk});
            QTRY_VERIFY_WITH_TIMEOUT(killed.started(), 20000);
            handsOver(home.path(), {QStringLiteral("--desk"), desk}); // it answers, so its socket is there
            killed.process.kill();
            QVERIFY(killed.process.waitForFinished());
        }
        Board next(home.path(), {QStringLiteral("--desk"), desk});
        QTRY_VERIFY_WITH_TIMEOUT(next.started(), 20000);
        handsOver(home.path(), {QStringLiteral("--desk"), desk});
        QCOMPARE(next.process.state(), QProcess::Running);
    }

    void autostartIsSwitchedOnAndOff()
    {
#ifdef Q_OS_WIN
        QSKIP("Start at login through an XDG autostart entry is for Linux desktops; on Windows a shortcut in "
              "shell:startup does it");
#endif
        QTemporaryDir home;
        const QString entry = home.filePath(
            QStringLiteral("config/autostart/io.github.kazamiban.Kazamiban.desktop"));
        Board on(home.path(), {QStringLiteral("--autostart"), QStringLiteral("on")});
        QVERIFY(on.process.waitForFinished(20000));
        QCOMPARE(on.process.exitCode(), 0);
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("\nExec=kazamiban --own-desk\n"));
        QVERIFY(text.contains("\nName[ja]=風見盤\n"));
        file.close();

        Board off(home.path(), {QStringLiteral("--autostart=off")});
        QVERIFY(off.process.waitForFinished(20000));
        QCOMPARE(off.process.exitCode(), 0);
        QVERIFY(!QFile::exists(entry));

        Board wrong(home.path(), {QStringLiteral("--autostart"), QStringLiteral("maybe")});
        QVERIFY(wrong.process.waitForFinished(20000));
        QCOMPARE(wrong.process.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestBoardProgram)
#include "tst_board_program.moc"
