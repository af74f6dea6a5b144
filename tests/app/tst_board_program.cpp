// The board program as the desktop starts it: the desk folder from --desk, its own desk folder
// for a start from the menu (--own-desk, created at the first start), one board per desk (a
// second start in the same desk hands over to the running board and ends), and the start at
// login switched on and off with --autostart, and a start in the program's own folder, which takes
// the own desk rather than writing the desk's files beside the program.
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kBoard = QStringLiteral(KAZAMIBAN_BIN_DIR "/kazamiban");

// A board process on the offscreen platform, with its data and config folders in `home`.
struct Board {
    QProcess process;
    Board(const QString &home, const QStringList &args, const QString &program = kBoard,
          const QString &workDir = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("KAZAMIBAN_TRACE_REFRESH"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        if (!workDir.isEmpty()) process.setWorkingDirectory(workDir);
        process.start(program, args);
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

// A copy of the board program in `folder`, or an empty text when it cannot be made.
QString copyOfBoard(const QString &folder)
{
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".exe");
#else
    const QString suffix;
#endif
    const QString copy = folder + QStringLiteral("/kazamiban") + suffix;
    if (!QDir().mkpath(folder) || !QFile::copy(kBoard + suffix, copy)) return {};
    return QFileInfo(copy).canonicalFilePath();
}

// The own desk of a board whose data folder is in `home` (on Windows the user's own one).
QString ownDesk(const QString &home)
{
#ifdef Q_OS_WIN
    Q_UNUSED(home);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kazamiban");
#else
    return home + QStringLiteral("/data/kazamiban");
#endif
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

    void programFolderWithoutDeskFilesTakesTheOwnDesk()
    {
        // A double click on the program in its own folder: the desk's files must not land there.
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("program"));
        const QString program = copyOfBoard(folder);
        QVERIFY(!program.isEmpty());
        Board board(home.path(), {}, program, folder);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(ownDesk(home.path())).isDir(), 20000);
        QCOMPARE(board.process.state(), QProcess::Running);
        QVERIFY(QDir(folder).entryList({QStringLiteral("*.dat")}, QDir::Files).isEmpty());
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
        // The program is named by its full path, quoted where the path needs it.
        QTemporaryDir home;
        const QString program = copyOfBoard(home.filePath(QStringLiteral("Programs/kaza mi $ban")));
        QVERIFY(!program.isEmpty());
        Board on(home.path(), {QStringLiteral("--autostart"), QStringLiteral("on")}, program);
        QVERIFY(on.process.waitForFinished(20000));
        QCOMPARE(on.process.exitCode(), 0);
#ifdef Q_OS_WIN
        QSettings run(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                      QSettings::NativeFormat);
        QCOMPARE(run.value(QStringLiteral("Kazamiban")).toString(),
                 QLatin1Char('"') + QDir::toNativeSeparators(program) + QStringLiteral("\" --own-desk"));
#else
        const QString entry = home.filePath(
            QStringLiteral("config/autostart/io.github.kazamiban.Kazamiban.desktop"));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const QString folder = QFileInfo(program).absolutePath().chopped(int(qstrlen("kaza mi $ban")));
        QVERIFY2(text.contains(QStringLiteral("\nExec=\"") + folder + QStringLiteral("kaza mi \\\\$ban/kazamiban\" --own-desk\n")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\nTryExec=") + program + QLatin1Char('\n')));
        QVERIFY(text.contains(QStringLiteral("\nName[ja]=風見盤\n")));
        file.close();
#endif

        Board off(home.path(), {QStringLiteral("--autostart=off")}, program);
        QVERIFY(off.process.waitForFinished(20000));
        QCOMPARE(off.process.exitCode(), 0);
#ifdef Q_OS_WIN
        run.sync();
        QVERIFY(!run.contains(QStringLiteral("Kazamiban")));
#else
        QVERIFY(!QFile::exists(entry));
#endif

        Board wrong(home.path(), {QStringLiteral("--autostart"), QStringLiteral("maybe")});
        QVERIFY(wrong.process.waitForFinished(20000));
        QCOMPARE(wrong.process.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestBoardProgram)
#include "tst_board_program.moc"
