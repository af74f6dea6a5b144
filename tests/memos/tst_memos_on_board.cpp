// The memos with the board window loaded: the memo button reading the unread memos, a memo taken
// by clicking a name in memo mode, a message source dropped on a destination, and a memo sent by
// another desk (kazamiban-ctl) turning this board's caption and memo button.

#include "board/DataFiles.h"
#include "board/HoldPoints.h"
#include "board/MemoFile.h"
#include "mainwindow/Form1.h"
#include "memos/Form7.h"
#include "ui/BoardLink.h"
#include "memos/Form9.h"
#include "memos/MemoTextBox.h"

#include "ui/Events.h"

#include "support/Boxes.h"
#include "support/Desk.h"
#include "support/FileWork.h"
#include "support/TestMain.h"
#include "support/Board.h"
#include "support/Widgets.h"

#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

using namespace kztest;

namespace {

QString shownCaller()
{
    Form7 *f = Form7::loaded();
    return f && f->isVisible() ? control<MemoTextBox>(f, "Text1")->text().trimmed() : QString();
}

} // namespace

class TestMemosOnBoard : public QObject {
    Q_OBJECT
    MemoDesk desk;
    QString own() const { return desk.memoFile(QStringLiteral("佐藤")); }

    // The memo window for the first person, the palette of sources opened beside it; null when
    // either did not show.
    static Form7 *openMemoWithSources()
    {
        kz::boardState().selectedIndex = 0;
        Form7 *memo = Form7::open();
        if (!QTest::qWaitForWindowExposed(memo)) return nullptr;
        QTest::mouseClick(control(memo, "Command3"), Qt::LeftButton);
        return QTest::qWaitFor([] { return Form9::loaded() && Form9::loaded()->isVisible(); }) ? memo : nullptr;
    }

    // The desk's local files and person.dat for the folder of this test, then the board loaded.
    Form1 *loadBoard()
    {
        kz::BoardState files = kz::boardState();
        files.boardColumns = 10;
        files.paletteRows = 5;
        files.cellWidth = 1000;
        files.cellHeight = 300;
        files.labelFontSize = 10;
        files.personPlaces[0] = QStringLiteral("在席");
        files.placeCount = 1;
        files.placeNames[0] = QStringLiteral("会議");
        files.sourceCount = 2;
        files.sourceNames[0] = QStringLiteral("A社");
        files.sourceNames[1] = QStringLiteral("B社 総務部");
        const kz::DeskPaths &paths = kz::processDesk();
        if (!kz::saveDataFolder(files, paths) || !kz::saveSettings(files, paths)
            || !kz::savePlaces(files, paths) || !kz::saveSources(files, paths)
            || !kz::savePersons(files, paths, kz::PersonsChange::whole()))
            qFatal("desk files not written");
        Form1 *board = openBoard();
        if (!QTest::qWaitForWindowExposed(board)) qFatal("board not shown");
        return board;
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { desk.resetFolder(); }
    void cleanup()
    {
        Form1::unload();
        QTRY_VERIFY(!Form1::loaded());
        QVERIFY(!Form7::loaded());
        QVERIFY(!Form9::loaded());
    }

    // Unread memos in records 1, 3 and 4, read with the memo button.
    void memoButtonReadsTheUnreadMemos()
    {
        writeRecords(own(), {1, 0, 1, 1});
        Form1 *board = loadBoard();
        QVERIFY(kz::boardState().hasUnread);
        QWidget *memoButton = control(board, "Command2");
        auto cancel = [] { QTest::mouseClick(control(Form7::loaded(), "Command1"), Qt::LeftButton); };

        QTest::mouseClick(memoButton, Qt::LeftButton);
        QTRY_COMPARE(shownCaller(), QStringLiteral("rec1"));
        // Right under the board, with the board's refresh off while it is open.
        QCOMPARE(Form7::loaded()->frameGeometry().topLeft(),
                 QPoint(board->frameGeometry().left(), board->frameGeometry().bottom() + 1));
        QVERIFY(!board->refreshEnabled());
        cancel();
        QTRY_VERIFY(!Form7::loaded());
        QVERIFY(board->refreshEnabled());

        QTest::mouseClick(memoButton, Qt::LeftButton);
        QTRY_COMPARE(shownCaller(), QStringLiteral("rec3"));
        QTest::mouseClick(control(Form7::loaded(), "Command4"), Qt::LeftButton);
        QTRY_VERIFY(!Form7::loaded());
        QVERIFY(fileWorkDone());
        QCOMPARE(statusOf(own(), 3), qint16(0));

        QTest::mouseClick(memoButton, Qt::LeftButton);
        QTRY_COMPARE(shownCaller(), QStringLiteral("rec4"));
        cancel();
        QTRY_VERIFY(!Form7::loaded());

        QTest::mouseClick(memoButton, Qt::LeftButton);
        QVERIFY(fileWorkDone());
        QVERIFY(!Form7::loaded());
        QCOMPARE(kz::boardState().lastShownRecord, 0);
        QTest::mouseClick(memoButton, Qt::LeftButton);
        QTRY_COMPARE(shownCaller(), QStringLiteral("rec1"));
    }

    // Memo mode, a click on 鈴木, the caller dragged in from the palette, Send.
    void memoTakenOnTheBoard()
    {
        Form1 *board = loadBoard();
        QTest::mouseClick(control(board, "Command2"), Qt::LeftButton);
        QCOMPARE(kz::boardState().memoMode, qint16(1));
        QLabel *suzuki = element(board, "Label1", 2);
        QTRY_COMPARE(suzuki->palette().color(suzuki->backgroundRole()), QColor(255, 128, 0));
        QCursor::setPos(suzuki->mapToGlobal(suzuki->rect().center()));
        QTest::mousePress(suzuki, Qt::LeftButton, {}, suzuki->rect().center());
        QTest::mouseRelease(suzuki, Qt::LeftButton, {}, suzuki->rect().center());
        QTRY_VERIFY(Form7::loaded() && Form7::loaded()->isVisible());
        Form7 *memo = Form7::loaded();
        QCOMPARE(control<QLabel>(memo, "Label1")->text(), QStringLiteral("鈴木"));

        pressAt(control(memo, "Command3"));
        QTRY_VERIFY(Form9::loaded() && Form9::loaded()->isVisible());
        QVERIFY(!board->refreshEnabled());
        QLabel *source = element(Form9::loaded(), "Label1", 1);
        QCursor::setPos(source->mapToGlobal(source->rect().center()));
        QTest::mousePress(source, Qt::LeftButton, {}, source->rect().center());
        auto *text1 = control<MemoTextBox>(memo, "Text1");
        QCursor::setPos(text1->mapToGlobal(text1->rect().center()));
        QTest::mouseRelease(text1->viewport(), Qt::LeftButton, {}, text1->viewport()->rect().center());
        QCOMPARE(text1->text(), QStringLiteral("B社 総務部"));
        QTRY_VERIFY(!Form9::loaded());
        // The palette's closing restarts the refresh while the memo stays open.
        QVERIFY(board->refreshEnabled());

        QTest::mouseClick(control(memo, "Command2"), Qt::LeftButton);
        QTRY_VERIFY(!Form7::loaded());
        QCOMPARE(kz::boardState().memoMode, qint16(0));
        QCOMPARE(suzuki->palette().color(suzuki->backgroundRole()), QColor(255, 255, 0));
        const QByteArray file = readBytes(desk.memoFile(QStringLiteral("鈴木")));
        QCOMPARE(file.size(), 300);
        QCOMPARE(file.mid(70, 30), QByteArray("B\x8e\xd0 \x91\x8d\x96\xb1\x95\x94").leftJustified(30, ' '));
        QVERIFY(board->refreshEnabled());
    }

    // The memo window goes with the board when the board is moved, and the source palette with
    // the memo window; under a board near the screen's foot the memo window is kept on the screen,
    // so its buttons can be reached.
    void memoWindowFollowsTheBoardOnScreen()
    {
        Form1 *board = loadBoard();
        Form7 *memo = openMemoWithSources();
        QVERIFY(memo);
        Form9 *sources = Form9::loaded();

        board->move(60, 30);
        QTRY_COMPARE(memo->frameGeometry().topLeft(), board->frameGeometry().bottomLeft() + QPoint(0, 1));
        QTRY_COMPARE(sources->frameGeometry().topLeft(), memo->frameGeometry().topRight() + QPoint(1, 0));

        const QRect screen = board->screen()->availableGeometry();
        board->move(0, screen.bottom() - board->frameGeometry().height());
        QTRY_COMPARE(memo->frameGeometry().bottom(), screen.bottom());
        QVERIFY(screen.contains(control(memo, "Command1")->mapToGlobal(QPoint(0, 0))));
        QVERIFY(Form7::loaded());
    }

    // A message source released over a destination label of the board becomes that person's
    // destination, saved to person.dat.
    void sourceDroppedOnADestination()
    {
        Form1 *board = loadBoard();
        Form7 *memo = openMemoWithSources();
        QVERIFY(memo);
        QLabel *source = element(Form9::loaded(), "Label1", 0);
        QLabel *destination = element(board, "Label2", 1);
        QCursor::setPos(source->mapToGlobal(source->rect().center()));
        QTest::mousePress(source, Qt::LeftButton, {}, source->rect().center());
        QCursor::setPos(destination->mapToGlobal(destination->rect().center()));
        QTest::mouseRelease(destination, Qt::LeftButton, {}, destination->rect().center());
        QTRY_COMPARE(destination->text(), QStringLiteral("A社"));
        QVERIFY(fileWorkDone());
        QVERIFY(readBytes(desk.folder() + QStringLiteral("person.dat")).contains("A\x8e\xd0"));
    }

    // Another desk sends this user a memo: within a refresh and a second the caption alternates
    // with the unread caption and the memo button reads 伝言; the button then shows that memo.
    void memoFromAnotherDesk()
    {
        Form1 *board = loadBoard();
        QVERIFY(!kz::boardState().hasUnread);
        QProcess ctl;
        ctl.start(QStringLiteral(KAZAMIBAN_CTL),
                  {QStringLiteral("memo"), QStringLiteral("send"), QStringLiteral("--folder"),
                   desk.folder(), QStringLiteral("--to"), QStringLiteral("佐藤"),
                   QStringLiteral("--from"), QStringLiteral("C社 田中"), QStringLiteral("--kind"),
                   QStringLiteral("1"), QStringLiteral("--message"), QStringLiteral("折り返し")});
        QVERIFY2(ctl.waitForFinished(30000), qPrintable(ctl.errorString()));
        QVERIFY2(ctl.exitCode() == 0, ctl.readAllStandardError().constData());

        QTRY_COMPARE_WITH_TIMEOUT(board->windowTitle(), QStringLiteral("伝言あります　［かざみばん］"), 5000);
        QCOMPARE(control<QPushButton>(board, "Command2")->text(), QStringLiteral("伝言"));
        QTRY_COMPARE_WITH_TIMEOUT(board->windowTitle(), QStringLiteral("行き先案内板　［風見盤］"), 2000);

        QTest::mouseClick(control(board, "Command2"), Qt::LeftButton);
        QTRY_COMPARE(shownCaller(), QStringLiteral("C社 田中"));
        QVERIFY(control<QRadioButton>(Form7::loaded(), "Option1")->isChecked());
        QCOMPARE(control<MemoTextBox>(Form7::loaded(), "Text2")->text().trimmed(), QStringLiteral("折り返し"));
    }
    // The board restarted (as after the names editor's write) while a memo is being sent: the
    // memo window stays until the sending ends, then closes with the memo stored once.
    void boardRestartedDuringASlowSend()
    {
        loadBoard();
        kz::boardState().memoMode = 1;
        kz::boardState().selectedIndex = 2;
        Form7 *memo = Form7::open();
        QVERIFY(QTest::qWaitForWindowExposed(memo));
        // When the window is hidden, whether its memo was still being written.
        int holdsWhenHidden = -1;
        ui::onEvent(memo, [&holdsWhenHidden](QObject *, QEvent *event) {
            if (event->type() == QEvent::Hide)
                holdsWhenHidden = kz::holdsUnderWayForTesting(QStringLiteral("memo.write"));
            return false;
        });
        kz::setHoldForTesting(QStringLiteral("memo.write"), 1500);
        QTest::mouseClick(control(memo, "Command2"), Qt::LeftButton);
        QTRY_COMPARE(kz::holdsUnderWayForTesting(QStringLiteral("memo.write")), 1);
        ui::boardLink().restart();
        QVERIFY(Form1::loaded());
        QTRY_VERIFY(!Form7::loaded());
        QCOMPARE(holdsWhenHidden, 0);
        QCOMPARE(readBytes(desk.memoFile(QStringLiteral("鈴木"))).size(), 300);
        QCOMPARE(kz::boardState().memoMode, qint16(0));
    }
};


KZTEST_MAIN(TestMemosOnBoard)
#include "tst_memos_on_board.moc"
