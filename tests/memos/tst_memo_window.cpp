// The memo window in compose mode: its set-up, the option coupling, the Enter keys, Send (bytes
// on disk), Cancel, and Send refused without losing what was typed.

#include "board/DataFiles.h"
#include "board/HoldPoints.h"
#include "board/SharedLock.h"
#include "board/FileQueue.h"
#include "board/MemoFile.h"
#include "memos/Form7.h"
#include "memos/MemoTextBox.h"
#include "ui/Twips.h"

#include "support/Boxes.h"
#include "support/Desk.h"
#include "support/FileWork.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include <QInputMethodEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace kztest;

namespace {

// Text as an input method commits it (QTest types Latin-1 only).
void commitText(QWidget *box, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(box, &event);
}

QByteArray codes(int kind, int contact, int request)
{
    QByteArray b;
    for (int v : {kind, contact, request}) {
        b.append(char(v & 0xff));
        b.append(char((v >> 8) & 0xff));
    }
    return b;
}

Form7 *openCompose(int selectedIndex)
{
    kz::boardState().selectedIndex = qint16(selectedIndex);
    kz::boardState().memoMode = 1;
    Form7 *f = Form7::open();
    if (!QTest::qWaitForWindowExposed(f)) qFatal("memo window not shown");
    return f;
}

} // namespace

class TestMemoWindow : public QObject {
    Q_OBJECT
    MemoDesk desk;

private slots:
    void init() { desk.resetFolder(); }
    void cleanup()
    {
        kz::setLockTimesForTesting(-1, -1);
        QVERIFY(fileWorkDone());
        Form7::unload();
        QTRY_VERIFY(!Form7::loaded());
    }

    void setUpIsComposeMode()
    {
        Form7 *f = openCompose(0);
        QCOMPARE(control<QLabel>(f, "Label1")->text(), QStringLiteral("山田"));
        QCOMPARE(control<QLabel>(f, "Label9")->text(), QStringLiteral("佐藤"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d$"))
                    .match(control<QLabel>(f, "Label3")->text()).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d$"))
                    .match(control<QLabel>(f, "Label4")->text()).hasMatch());
        // The date and the time show whole, side by side, inside the border.
        for (const char *name : {"Label3", "Label4"}) {
            auto *label = control<QLabel>(f, name);
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) < label->width(), name);
            QVERIFY2(label->geometry().right() < f->width() - 5, name);
        }
        // The fixed captions show whole, each on one line, whatever faces the desk has.
        for (const char *name : {"Label2", "Label5", "Label6", "Label7", "Label8", "Label10", "Label11"}) {
            auto *label = control<QLabel>(f, name);
            QVERIFY2(!label->wordWrap(), name);
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(), name);
        }
        auto *date = control<QLabel>(f, "Label3");
        QVERIFY(date->x() + date->fontMetrics().horizontalAdvance(date->text())
                < control(f, "Label4")->x());
        QVERIFY(f->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(f->size(), QSize(281, 338));
        QVERIFY(!control(f, "Command4")->isVisible());
        for (const char *shown : {"Command1", "Command2", "Command3"})
            QVERIFY2(control(f, shown)->isVisible(), shown);
        QCOMPARE(control(f, "Command2")->geometry(), pixels(3215, 4670, 735, 270));
        QCOMPARE(control(f, "Command1")->geometry(), pixels(2415, 4670, 735, 270));
        for (int i = 1; i <= 8; ++i)
            QVERIFY(!f->findChild<QRadioButton *>(QStringLiteral("Option%1").arg(i))->isChecked());
        QVERIFY(control<MemoTextBox>(f, "Text1")->text().isEmpty());

        // The cancel button has the focus: Enter at once closes the window, storing nothing.
        QVERIFY(QTest::qWaitForWindowActive(f));
        QCOMPARE(QApplication::focusWidget(), control(f, "Command1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!Form7::loaded());
        QVERIFY(!QFile::exists(desk.memoFile(QStringLiteral("山田"))));
    }

    // Names of up to ten characters show whole beside "殿", before the date: a longer name in a
    // smaller font rather than cut (two names that differ at their end never look the same).
    void recipientShowsWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("fits as designed") << QStringLiteral("山田");
        QTest::newRow("four characters") << QStringLiteral("鈴木一郎");
        QTest::newRow("differs at the end") << QStringLiteral("鈴木一夫");
        QTest::newRow("ten characters") << QStringLiteral("長谷川左衛門之助三郎");
        QTest::newRow("twenty letters") << QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    }
    void recipientShowsWhole()
    {
        QFETCH(QString, name);
        Form7 *f = openCompose(0);
        kz::MemoRecord memo;
        memo.recipient = name;
        f->showMemo(memo);
        auto *label = control<QLabel>(f, "Label1");
        QCOMPARE(label->text(), name);
        QVERIFY2(label->fontMetrics().horizontalAdvance(name) <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px").arg(label->fontMetrics().horizontalAdvance(name)).arg(label->width())));
        QVERIFY(label->font().pointSizeF() >= 6);
        QVERIFY(label->geometry().right() < control(f, "Label2")->x());
        QVERIFY(control(f, "Label2")->geometry().right() < control(f, "Label3")->x());
    }

    // A caller as long as the field holds, typed: one line, whole, its beginning in sight.
    void callerStaysOnOneLine()
    {
        Form7 *f = openCompose(0);
        auto *box = control<MemoTextBox>(f, "Text1");
        const QString caller = QStringLiteral("ＡＢＣ商事株式会社営業部　小林");
        for (const QChar c : caller) commitText(box, c);
        QCOMPARE(box->text(), caller);
        QCOMPARE(box->document()->lineCount(), 1);
        QVERIFY(QFontMetrics(box->font()).horizontalAdvance(caller) < box->viewport()->width());
        QVERIFY(box->font().pointSizeF() < 12); // smaller than designed, to fit
        box->setText(QStringLiteral("Ａ社"));
        QCOMPARE(box->font().pointSizeF(), 12.0); // a short caller in the designed size
    }

    // Clicks on options, then the caller and message typed, then Send: the record appended to
    // the recipient's file, field by field.
    void sendStoresTheMemo_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QList<int>>("expectedCodes");
        QTest::addColumn<QByteArray>("expectedCaller");

        QTest::newRow("nothing filled in") << QList<int>{} << QString() << QList<int>{0, 0, 0}
                                           << QByteArray();
        QTest::newRow("telephone presets call back")
            << QList<int>{1} << QStringLiteral("鈴木商事") << QList<int>{1, 1, 1}
            << QByteArray("\x97\xe9\x96\xd8\x8f\xa4\x8e\x96");
        QTest::newRow("visitor after telephone") << QList<int>{1, 2} << QString()
                                                 << QList<int>{2, 2, 0} << QByteArray();
        QTest::newRow("other after visitor empties both") << QList<int>{2, 3} << QString()
                                                          << QList<int>{3, 0, 0} << QByteArray();
        QTest::newRow("telephone, then will call again") << QList<int>{1, 7} << QString()
                                                         << QList<int>{1, 1, 2} << QByteArray();
        QTest::newRow("visitor who telephoned and will visit again")
            << QList<int>{2, 8, 4} << QString() << QList<int>{2, 1, 3} << QByteArray();
        QTest::newRow("telephone chosen again presets again")
            << QList<int>{1, 5, 7, 1} << QString() << QList<int>{1, 1, 1} << QByteArray();
        QTest::newRow("contact alone") << QList<int>{5} << QString() << QList<int>{0, 2, 0}
                                       << QByteArray();
        QTest::newRow("caller of 40 bytes keeps 30")
            << QList<int>{} << QStringLiteral("0123456789ABCDEFGHIJabcdefghij+-*/=!?#$%")
            << QList<int>{0, 0, 0} << QByteArray("0123456789ABCDEFGHIJabcdefghij");
    }
    void sendStoresTheMemo()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, caller);
        QFETCH(QList<int>, expectedCodes);
        QFETCH(QByteArray, expectedCaller);

        // A memo already in the file: the new one is appended after it.
        writeRecords(desk.memoFile(QStringLiteral("山田")), {0});
        Form7 *f = openCompose(0);
        for (int option : clicks)
            QTest::mouseClick(f->findChild<QRadioButton *>(QStringLiteral("Option%1").arg(option)),
                              Qt::LeftButton);
        auto *text1 = control<MemoTextBox>(f, "Text1");
        commitText(text1, caller);
        const bool withMessage = !clicks.isEmpty();
        if (withMessage) {
            auto *text2 = control<MemoTextBox>(f, "Text2");
            text2->setFocus();
            QTest::keyClicks(text2, QStringLiteral("Call 03-1234"));
            commitText(text2, QStringLiteral("至急"));
        }
        const QByteArray date = control<QLabel>(f, "Label3")->text().toLatin1();
        const QByteArray time = control<QLabel>(f, "Label4")->text().toLatin1();
        QTest::mouseClick(control(f, "Command2"), Qt::LeftButton);
        QTRY_VERIFY(!Form7::loaded());
        QCOMPARE(kz::boardState().memoMode, qint16(0));

        const QByteArray file = readBytes(desk.memoFile(QStringLiteral("山田")));
        QCOMPARE(file.size(), 600);
        const QByteArray r = file.mid(300);
        QCOMPARE(r.mid(0, 2), QByteArray("\x01\x00", 2));
        QCOMPARE(r.mid(2, 20), padded("\x8e\x52\x93\x63", 20)); // 山田
        QCOMPARE(r.mid(22, 12), padded(date, 12));
        QCOMPARE(r.mid(34, 10), padded(time, 10));
        QCOMPARE(r.mid(44, 20), padded("\x8d\xb2\x93\xa1", 20)); // 佐藤
        QCOMPARE(r.mid(64, 6), codes(expectedCodes[0], expectedCodes[1], expectedCodes[2]));
        QCOMPARE(r.mid(70, 30), padded(expectedCaller, 30));
        QCOMPARE(r.mid(100, 200),
                 padded(withMessage ? QByteArray("Call 03-1234\x8e\x8a\x8b\x7d") : QByteArray(), 200));
    }

    void enterKeysMoveOn()
    {
        Form7 *f = openCompose(1);
        QVERIFY(QTest::qWaitForWindowActive(f));
        auto *text1 = control<MemoTextBox>(f, "Text1");
        auto *text2 = control<MemoTextBox>(f, "Text2");
        text1->setFocus();
        QTest::keyClicks(text1, QStringLiteral("ab"));
        QTest::keyClick(text1, Qt::Key_Return);
        QCOMPARE(text1->text(), QStringLiteral("ab"));
        QCOMPARE(QApplication::focusWidget(), text2);

        // The message box holds 200 characters at most, also when typed past the end.
        QTest::keyClicks(text2, QString(205, QLatin1Char('x')));
        QCOMPARE(text2->text(), QString(200, QLatin1Char('x')));
        QTest::keyClick(text2, Qt::Key_Enter);
        QCOMPARE(text2->text().size(), 200);
        QCOMPARE(QApplication::focusWidget(), control(f, "Command2"));

        // A pasted line break is kept, stored as CR LF.
        text2->clear();
        text2->insertPlainText(QStringLiteral("1\n2"));
        QCOMPARE(text2->text(), QStringLiteral("1\r\n2"));
        QCOMPARE(f->composedMemo().message, QStringLiteral("1\r\n2"));
    }

    // Each box holds what its memo field holds, counted in code page 932 bytes (a full-width
    // character two, a half-width one one, a line break two), so Send stores all the box shows.
    void boxesHoldWhatTheirFieldsHold()
    {
        Form7 *f = openCompose(1);
        QVERIFY(QTest::qWaitForWindowActive(f));
        auto *text1 = control<MemoTextBox>(f, "Text1");
        auto *text2 = control<MemoTextBox>(f, "Text2");

        text2->setFocus();
        commitText(text2, QString(110, QChar(u'伝')));
        QCOMPARE(text2->text(), QString(100, QChar(u'伝')));
        // Full: what is typed next is not taken, wherever the cursor stands; the text stays whole.
        text2->moveCursor(QTextCursor::Start);
        commitText(text2, QStringLiteral("x"));
        QCOMPARE(text2->text(), QString(100, QChar(u'伝')));
        // One byte left: a half-width character fits, a full-width one or a line break does not.
        text2->setText(QString(199, QLatin1Char('x')));
        text2->moveCursor(QTextCursor::End);
        commitText(text2, QStringLiteral("伝"));
        text2->insertPlainText(QStringLiteral("\n"));
        QCOMPARE(text2->text(), QString(199, QLatin1Char('x')));
        commitText(text2, QStringLiteral("ｱ"));
        QCOMPARE(text2->text(), QString(199, QLatin1Char('x')) + QStringLiteral("ｱ"));

        text1->setFocus();
        commitText(text1, QStringLiteral("株式会社ＡＢＣ商事　営業部　小林"));
        QCOMPARE(text1->text(), QStringLiteral("株式会社ＡＢＣ商事　営業部　小"));

        const QByteArray record = f->composedMemo().toBytes().bytes;
        QCOMPARE(record.mid(70, 30), kz::cp932::encode(text1->text()).bytes);
        QCOMPARE(record.mid(100, 200), kz::cp932::encode(text2->text()).bytes);
    }

    void cancelStoresNothing()
    {
        kz::BoardState &s = kz::boardState();
        s.currentRecord = 7;
        s.lastShownRecord = 2;
        Form7 *f = openCompose(0);
        commitText(control(f, "Text1"), QStringLiteral("鈴木"));
        QTest::mouseClick(control(f, "Command1"), Qt::LeftButton);
        QTRY_VERIFY(!Form7::loaded());
        QCOMPARE(s.lastShownRecord, 7);
        QCOMPARE(s.memoMode, qint16(0));
        QVERIFY(!QFile::exists(desk.memoFile(QStringLiteral("山田"))));
    }

    // A memo that cannot be stored: a box says why, the window stays with everything typed.
    void sendRefusedKeepsTheMemo_data()
    {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("character code page 932 lacks")
            << QStringLiteral("山田") << QString() << QStringLiteral("よろしく😀") << QStringLiteral("U+1F600");
        QTest::newRow("name that is no file name")
            << QStringLiteral("営業/山田") << QString() << QStringLiteral("よろしく") << QStringLiteral("/");
        QTest::newRow("folder unreachable") << QStringLiteral("山田") << QStringLiteral("/nonexistent/kz/")
                                            << QStringLiteral("よろしく") << QStringLiteral("山田.mem");
    }
    void sendRefusedKeepsTheMemo()
    {
        QFETCH(QString, recipient);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QFETCH(QString, reasonPart);
        kz::BoardState &s = kz::boardState();
        s.personNames[2] = recipient;
        if (!folder.isEmpty()) s.dataFolder = folder;
        Form7 *f = openCompose(2);
        QTest::mouseClick(control(f, "Option1"), Qt::LeftButton);
        commitText(control(f, "Text1"), QStringLiteral("鈴木商事"));
        commitText(control(f, "Text2"), message);

        auto box = answerNextBox(QMessageBox::Ok);
        QTest::mouseClick(control(f, "Command2"), Qt::LeftButton);
        QTRY_VERIFY(box->shown);
        QVERIFY2(box->text.startsWith(QStringLiteral("伝言メモを送れません。")), qPrintable(box->text));
        QVERIFY2(box->text.contains(reasonPart), qPrintable(box->text));
        QCOMPARE(Form7::loaded(), f);
        QCOMPARE(control<MemoTextBox>(f, "Text1")->text(), QStringLiteral("鈴木商事"));
        QCOMPARE(control<MemoTextBox>(f, "Text2")->text(), message);
        QVERIFY(control<QRadioButton>(f, "Option1")->isChecked());
        QCOMPARE(s.memoMode, qint16(1));
        QVERIFY(QDir(desk.folder()).entryList(QDir::Files).isEmpty());
    }

    // A slow Send: the window says it is sending, neither button can be pressed, and what would
    // close the window (Cancel, a change of the board's size) leaves it open under the sending.
    // A sending that succeeds then stores the memo once and closes the window; one that fails
    // shows why under the header and keeps the window with everything typed.
    void slowSend_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("stored") << false;
        QTest::newRow("not stored") << true;
    }
    void slowSend()
    {
        QFETCH(bool, fails);
        // Failing: another program of this desk holds the recipient's file all through the wait
        // for its lock. Stored: the write is held for a while.
        if (fails) {
            kz::setLockTimesForTesting(60000, 3000);
            writeBytes(desk.memoFile(QStringLiteral("山田")) + QStringLiteral(".lock"),
                       kz::SharedFileLock::ownerRecord(QCoreApplication::applicationPid(), QStringLiteral("kazamiban-ctl"),
                                                       "feedfacefeedfacefeedfacefeedface"));
        } else {
            kz::setHoldForTesting(QStringLiteral("memo.write"), 2000);
        }
        Form7 *f = openCompose(0);
        commitText(control(f, "Text1"), QStringLiteral("鈴木商事"));
        commitText(control(f, "Text2"), QStringLiteral("至急"));
        auto *send = control<QPushButton>(f, "Command2");
        auto *cancel = control<QPushButton>(f, "Command1");
        QTest::mouseClick(send, Qt::LeftButton);
        QCOMPARE(send->text(), QStringLiteral("送信中…"));
        QVERIFY(!send->isEnabled());
        QVERIFY(!cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTest::mouseClick(send, Qt::LeftButton);
        Form7::unload(); // as a change of the board's size does
        QVERIFY(!f->close());
        QCOMPARE(Form7::loaded(), f);
        QVERIFY(f->isVisible());

        if (!fails) {
            QTRY_VERIFY(!Form7::loaded());
            QCOMPARE(readBytes(desk.memoFile(QStringLiteral("山田"))).size(), 300);
            QCOMPARE(kz::boardState().memoMode, qint16(0));
            return;
        }
        auto box = answerNextBox(QMessageBox::Ok);
        QTRY_VERIFY_WITH_TIMEOUT(box->shown, 20000);
        QVERIFY2(box->text.startsWith(QStringLiteral("伝言メモを送れません。")), qPrintable(box->text));
        QCOMPARE(Form7::loaded(), f);
        QCOMPARE(send->text(), QStringLiteral("送信"));
        QVERIFY(send->isEnabled() && cancel->isEnabled());
        QCOMPARE(control<MemoTextBox>(f, "Text1")->text(), QStringLiteral("鈴木商事"));
        QCOMPARE(control<MemoTextBox>(f, "Text2")->text(), QStringLiteral("至急"));
        // Now Cancel closes it.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!Form7::loaded());
    }

    // A sending that fails after its window went all the same (nothing but the program's end
    // destroys it): a memo window opens again holding the memo, in compose mode to be sent again,
    // under the header of every unsent memo rather than a bare box with a path. A memo window
    // opened meanwhile for another memo keeps that memo; the one not sent comes back after it.
    void failedSendAfterTheWindowWentOpensItAgain_data()
    {
        QTest::addColumn<bool>("anotherOpen");
        QTest::newRow("no memo window open") << false;
        QTest::newRow("another memo being typed") << true;
    }
    void failedSendAfterTheWindowWentOpensItAgain()
    {
        QFETCH(bool, anotherOpen);
        kz::setLockTimesForTesting(60000, 1000);
        writeBytes(desk.memoFile(QStringLiteral("山田")) + QStringLiteral(".lock"),
                   kz::SharedFileLock::ownerRecord(QCoreApplication::applicationPid(), QStringLiteral("kazamiban-ctl"),
                                                   "feedfacefeedfacefeedfacefeedface"));
        Form7 *f = openCompose(0);
        QTest::mouseClick(control(f, "Option2"), Qt::LeftButton);
        commitText(control(f, "Text1"), QStringLiteral("鈴木商事"));
        commitText(control(f, "Text2"), QStringLiteral("至急"));
        const QString date = control<QLabel>(f, "Label3")->text();
        QTest::mouseClick(control(f, "Command2"), Qt::LeftButton);
        delete f;
        QVERIFY(!Form7::loaded());

        auto box = answerNextBox(QMessageBox::Ok);
        if (anotherOpen) {
            Form7 *other = openCompose(2);
            commitText(control(other, "Text2"), QStringLiteral("別件"));
            QVERIFY(QTest::qWaitFor([] { return kz::deskQueue().pending() == 0; }, 20000));
            QCoreApplication::processEvents();
            QVERIFY(!box->shown);
            QCOMPARE(Form7::loaded(), other);
            QCOMPARE(control<MemoTextBox>(other, "Text2")->text(), QStringLiteral("別件"));
            QTest::mouseClick(control(other, "Command1"), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(box->shown, 20000);
        QVERIFY2(box->text.startsWith(QStringLiteral("伝言メモを送れません。")), qPrintable(box->text));
        Form7 *again = Form7::loaded();
        QVERIFY(again && again->isVisible());
        QCOMPARE(control<QLabel>(again, "Label1")->text(), QStringLiteral("山田"));
        QCOMPARE(control<QLabel>(again, "Label3")->text(), date);
        QCOMPARE(control<MemoTextBox>(again, "Text1")->text(), QStringLiteral("鈴木商事"));
        QCOMPARE(control<MemoTextBox>(again, "Text2")->text(), QStringLiteral("至急"));
        QVERIFY(control<QRadioButton>(again, "Option2")->isChecked());
        auto *send = control<QPushButton>(again, "Command2");
        QVERIFY(send->isVisible() && send->isEnabled());

        // The lock gone, the same memo is sent from the window that opened again.
        kz::setLockTimesForTesting(-1, -1);
        QVERIFY(QFile::remove(desk.memoFile(QStringLiteral("山田")) + QStringLiteral(".lock")));
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_VERIFY(!Form7::loaded());
        const QByteArray bytes = readBytes(desk.memoFile(QStringLiteral("山田")));
        QCOMPARE(bytes.size(), 300);
        const kz::MemoRecord stored = kz::MemoRecord::fromBytes(bytes.constData());
        QCOMPARE(stored.caller.trimmed(), QStringLiteral("鈴木商事"));
        QCOMPARE(stored.message.trimmed(), QStringLiteral("至急"));
    }
};

KZTEST_MAIN(TestMemoWindow)
#include "tst_memo_window.moc"
