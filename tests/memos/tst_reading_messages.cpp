// Reading the user's memos: the cycle of presses, Cancel and Delete over the unread memos, view
// mode filled from stored records, restoring and deleting all memos after their confirmations.

#include "board/DataFiles.h"
#include "board/FileQueue.h"
#include "board/HoldPoints.h"
#include "board/MemoFile.h"
#include "board/SharedLock.h"
#include "mainwindow/Form1.h"
#include "memos/Form7.h"
#include "memos/MemoTextBox.h"

#include "support/Boxes.h"
#include "support/Desk.h"
#include "support/FileWork.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include <QRadioButton>
#include <QtTest>

using namespace kztest;

namespace {

// The memo button while memos are unread, and its search of the memo file ended.
void press()
{
    Form1::readNextMemo();
    QVERIFY(fileWorkDone());
}

// The caller of the memo the window shows ("rec<n>" for record n), or empty when it is closed.
QString shownCaller()
{
    Form7 *f = Form7::loaded();
    return f && f->isVisible() ? control<MemoTextBox>(f, "Text1")->text().trimmed() : QString();
}

QString checkedOptions(Form7 *f)
{
    QStringList on;
    for (int i = 1; i <= 8; ++i)
        if (f->findChild<QRadioButton *>(QStringLiteral("Option%1").arg(i))->isChecked())
            on << QString::number(i);
    return on.join(u',');
}

} // namespace

class TestReadingMessages : public QObject {
    Q_OBJECT
    MemoDesk desk;
    QString own() const { return desk.memoFile(QStringLiteral("佐藤")); }

private slots:
    void init() { desk.resetFolder(); }
    void cleanup()
    {
        Form7::unload();
        QTRY_VERIFY(!Form7::loaded());
    }

    // Unread memos in records 1, 3 and 4.
    void readingCycle()
    {
        writeRecords(own(), {1, 0, 1, 1});
        kz::BoardState &s = kz::boardState();

        press();
        QTRY_COMPARE(shownCaller(), QStringLiteral("rec1"));
        QTest::mouseClick(control(Form7::loaded(), "Command1"), Qt::LeftButton);
        QTRY_VERIFY(!Form7::loaded());
        QCOMPARE(s.lastShownRecord, 1);

        press();
        QTRY_COMPARE(shownCaller(), QStringLiteral("rec3"));
        s.memoMode = 1;
        QTest::mouseClick(control(Form7::loaded(), "Command4"), Qt::LeftButton);
        QTRY_VERIFY(!Form7::loaded());
        QVERIFY(fileWorkDone());
        QCOMPARE(statusOf(own(), 3), qint16(0));
        QCOMPARE(s.memoMode, qint16(0));
        QCOMPARE(s.lastShownRecord, 1);

        press();
        QTRY_COMPARE(shownCaller(), QStringLiteral("rec4"));
        QTest::mouseClick(control(Form7::loaded(), "Command1"), Qt::LeftButton);
        QTRY_VERIFY(!Form7::loaded());

        // Past the last unread memo nothing is shown and the next press starts over.
        press();
        QVERIFY(!Form7::loaded());
        QCOMPARE(s.lastShownRecord, 0);
        QCOMPARE(s.currentRecord, 4);
        press();
        QTRY_COMPARE(shownCaller(), QStringLiteral("rec1"));
        for (int n : {1, 2, 4}) QCOMPARE(statusOf(own(), n), qint16(n == 2 ? 0 : 1));
    }

    void viewModeShowsTheRecord_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("contact");
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("checked");
        QTest::newRow("visitor, visited, will visit again") << 2 << 2 << 3 << QStringLiteral("2,5,8");
        QTest::newRow("no kind, telephoned, will call again") << 0 << 1 << 2 << QStringLiteral("4,7");
        QTest::newRow("telephone; its presets fill the empty groups") << 1 << 0 << 0 << QStringLiteral("1,4,6");
        QTest::newRow("codes outside their tables") << 4 << 3 << -1 << QString();
    }
    void viewModeShowsTheRecord()
    {
        QFETCH(int, kind);
        QFETCH(int, contact);
        QFETCH(int, request);
        QFETCH(QString, checked);
        writeRecords(own(), {1}, qint16(kind), qint16(contact), qint16(request));
        press();
        QTRY_VERIFY(Form7::loaded() && Form7::loaded()->isVisible());
        Form7 *f = Form7::loaded();
        QCOMPARE(checkedOptions(f), checked);
        // Each text is the field's content without the blanks that fill the field up.
        QCOMPARE(control<QLabel>(f, "Label1")->text(), QStringLiteral("佐藤"));
        QCOMPARE(control<QLabel>(f, "Label3")->text(), QStringLiteral("2026/12/01"));
        QCOMPARE(control<QLabel>(f, "Label4")->text(), QStringLiteral("9:00:01"));
        QCOMPARE(control<QLabel>(f, "Label9")->text(), QStringLiteral("山田"));
        QCOMPARE(control<MemoTextBox>(f, "Text1")->text(), QStringLiteral("rec1"));
        QCOMPARE(control<MemoTextBox>(f, "Text2")->text(), QStringLiteral("message 1"));
        QVERIFY(!control(f, "Command2")->isVisible());
        QVERIFY(!control(f, "Command3")->isVisible());
        QCOMPARE(control(f, "Command4")->geometry(), pixels(3200, 4650, 735, 270));
        QCOMPARE(control(f, "Command1")->geometry(), pixels(2380, 4650, 735, 270));
        // Enter in the message box, with no send button, goes on to the cancel button.
        QVERIFY(QTest::qWaitForWindowActive(f));
        control(f, "Text2")->setFocus();
        QTest::keyClick(control(f, "Text2"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), control(f, "Command1"));
    }

    void undecodableTextStillShows()
    {
        writeRecords(own(), {1});
        QFile f(own());
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(70 + 4);
        f.write("\x81", 1); // a lead byte followed by a blank: no character of code page 932
        f.close();
        press();
        QTRY_VERIFY(Form7::loaded() && Form7::loaded()->isVisible());
        QVERIFY(control<MemoTextBox>(Form7::loaded(), "Text1")->text().startsWith(
            QStringLiteral("rec1\uFFFD")));
    }

    // A memo shown while the window is open in compose mode: no new set-up, the groups the memo
    // does not name keep the choice made before.
    void composeWindowSwitchesToViewMode()
    {
        writeRecords(own(), {1}, 0, 1, 0);
        kz::BoardState &s = kz::boardState();
        s.selectedIndex = 0;
        Form7 *f = Form7::open();
        QTest::mouseClick(control(f, "Option2"), Qt::LeftButton);
        QTest::mouseClick(control(f, "Option7"), Qt::LeftButton);
        QCOMPARE(checkedOptions(f), QStringLiteral("2,5,7"));
        press();
        QCOMPARE(Form7::loaded(), f);
        QCOMPARE(checkedOptions(f), QStringLiteral("2,4,7"));
        QCOMPARE(control<QLabel>(f, "Label1")->text().trimmed(), QStringLiteral("佐藤"));
        QVERIFY(control(f, "Command4")->isVisible());
        QVERIFY(!control(f, "Command2")->isVisible());
    }

    void deleteOfAVanishedRecordSaysSo()
    {
        writeRecords(own(), {1, 1});
        kz::boardState().lastShownRecord = 1;
        press();
        QTRY_COMPARE(shownCaller(), QStringLiteral("rec2"));
        QVERIFY(QFile::resize(own(), 300)); // the file shortened while the memo is read
        auto box = answerNextBox(QMessageBox::Ok);
        QTest::mouseClick(control(Form7::loaded(), "Command4"), Qt::LeftButton);
        QTRY_VERIFY(box->shown);
        QVERIFY2(box->text.startsWith(QStringLiteral("伝言メモを削除できませんでした。")), qPrintable(box->text));
        QTRY_VERIFY(!Form7::loaded());
        QCOMPARE(readBytes(own()).size(), 300);
    }

    // m25 and m23, each answered with OK and with Cancel, on a file of 5 deleted memos.
    void restoreAndDeleteAll_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<bool>("ok");
        QTest::newRow("restore, OK") << true << true;
        QTest::newRow("restore, Cancel") << true << false;
        QTest::newRow("delete all, OK") << false << true;
        QTest::newRow("delete all, Cancel") << false << false;
    }
    void restoreAndDeleteAll()
    {
        QFETCH(bool, restore);
        QFETCH(bool, ok);
        writeRecords(own(), {0, 0, 0, 0, 0});
        const QByteArray before = readBytes(own());
        kz::BoardState &s = kz::boardState();
        s.lastShownRecord = 3;

        auto box = answerNextBox(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        restore ? Form1::restoreAllMemos() : Form1::deleteAllMemos();
        QVERIFY(fileWorkDone());
        QVERIFY(box->shown);
        QCOMPARE(box->text, restore ? QStringLiteral("伝言メモを復活します") : QStringLiteral("伝言メモを削除します"));
        QCOMPARE(box->title, QStringLiteral("風見盤"));
        QCOMPARE(box->buttons.size(), 2);
        QVERIFY(box->okIsDefault);
        QCOMPARE(box->icon, QMessageBox::NoIcon);

        if (!ok) {
            QCOMPARE(readBytes(own()), before);
            QCOMPARE(s.lastShownRecord, 3);
            return;
        }
        QCOMPARE(s.lastShownRecord, 0);
        if (restore) {
            for (int n = 1; n <= 5; ++n) QCOMPARE(statusOf(own(), n), qint16(1));
            press();
            QTRY_COMPARE(shownCaller(), QStringLiteral("rec1"));
        } else {
            QVERIFY(!QFile::exists(own()));
            // A press before the next refresh finds nothing, and the search makes no file.
            s.lastShownRecord = 2;
            press();
            QVERIFY(!Form7::loaded());
            QCOMPARE(s.lastShownRecord, 0);
            QVERIFY(!QFile::exists(own()));
        }
    }

    // On a slow share the memo button's search can land while a memo typed meanwhile is being
    // sent: the memo window keeps the memo being sent, and the memo found stays unread for the
    // next press.
    void searchLandingWhileSendingKeepsTheMemo()
    {
        writeRecords(own(), {1, 1});
        kz::BoardState &s = kz::boardState();
        s.selectedIndex = 0;
        Form7 *f = Form7::open();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        typeText(control(f, "Text2"), QStringLiteral("至急"));
        // The queue is held by a status change of the user's file, so the search waits behind it
        // and the memo's sending waits behind the search.
        kz::setHoldForTesting(QStringLiteral("memo.status"), 1000);
        kz::setHoldForTesting(QStringLiteral("memo.write"), 1000);
        kz::queueSave([](const kz::BoardState &at, const kz::DeskPaths &d) { return kz::deleteMemo(at, d, 2); },
                      [](const kz::FileResult &) {});
        Form1::readNextMemo();
        const quint64 search = kz::deskQueue().given();
        QTest::mouseClick(control(f, "Command2"), Qt::LeftButton);
        QVERIFY(kz::deskQueue().waitUntilEnded(search, 10000));
        QCOMPARE(Form7::loaded(), f);
        QCOMPARE(control<MemoTextBox>(f, "Text2")->text(), QStringLiteral("至急"));
        QCOMPARE(control<QPushButton>(f, "Command2")->text(), QStringLiteral("送信中…"));
        QVERIFY(fileWorkDone());
        QTRY_VERIFY(!Form7::loaded());
        QVERIFY(QFile::exists(desk.memoFile(QStringLiteral("山田"))));
        QCOMPARE(statusOf(own(), 1), qint16(1));
        QCOMPARE(s.lastShownRecord, 0);
        press();
        QTRY_COMPARE(shownCaller(), QStringLiteral("rec1"));
    }

    // A restore that cannot be done (another program holds the file's lock all through the wait)
    // says so, and leaves the memos and the reading as they were.
    void restoreThatFailsSaysSo()
    {
        writeRecords(own(), {0, 0});
        kz::BoardState &s = kz::boardState();
        s.lastShownRecord = 1;
        kz::setLockTimesForTesting(60000, 500);
        writeBytes(own() + QStringLiteral(".lock"),
                   kz::SharedFileLock::ownerRecord(QCoreApplication::applicationPid(), QStringLiteral("kazamiban-ctl"),
                                                   "feedfacefeedfacefeedfacefeedface"));
        auto confirmation = answerNextBox(QMessageBox::Ok);
        auto failure = answerNextBox(QMessageBox::Ok);
        Form1::restoreAllMemos();
        QVERIFY(fileWorkDone());
        kz::setLockTimesForTesting(-1, -1);
        QVERIFY(confirmation->shown);
        QTRY_VERIFY(failure->shown);
        QVERIFY2(failure->text.startsWith(QStringLiteral("伝言メモを復活できませんでした。")), qPrintable(failure->text));
        QCOMPARE(s.lastShownRecord, 1);
        QCOMPARE(statusOf(own(), 1), qint16(0));
    }

    void deleteAllOfAMissingFileIsQuiet()
    {
        QVERIFY(!QFile::exists(own()));
        auto confirmation = answerNextBox(QMessageBox::Ok);
        auto failure = answerNextBox(QMessageBox::Ok); // would answer a box after it
        Form1::deleteAllMemos();
        QVERIFY(confirmation->shown);
        QVERIFY(!failure->shown);
        delete failure->waiting;
    }
};

KZTEST_MAIN(TestReadingMessages)
#include "tst_reading_messages.moc"
