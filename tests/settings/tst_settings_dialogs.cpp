// The data folder dialog and the options dialog, driven through their real boxes and buttons:
// what reaches the board's record and the bytes of pathfile.dat and parametr.dat.
#include "board/DataFiles.h"
#include "mainwindow/Form1.h"
#include "settings/EnteredText.h"
#include "settings/Form4.h"
#include "settings/Form6.h"
#include "ui/Fonts.h"

#include "support/Boxes.h"
#include "support/Desk.h"
#include "support/TestMain.h"
#include "support/Board.h"
#include "support/Widgets.h"

#include <QAccessible>

using namespace kztest;

class TestSettingsDialogs : public QObject {
    Q_OBJECT

    Desk m_desk;

    void closeAll()
    {
        Form4::unload();
        Form6::unload();
        Form1::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void setTypicalSettings(kz::BoardState &s)
    {
        s.boardColumns = 10;
        s.paletteRows = 5;
        s.cellWidth = 1200;
        s.cellHeight = 300;
        s.labelFontSize = 10;
        s.userName = QStringLiteral("山田");
    }

private slots:
    void init() { m_desk.reset(); }
    void cleanup() { closeAll(); }

    // Enter stores the path with a backslash at its end, saves pathfile.dat and closes; a folder
    // that failed to load before is tried again at the next refresh.
    void folderEnter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("backslash appended") << "D:\\data" << "D:\\data\\" << QByteArray("D:\\data\\\r\n");
        QTest::newRow("trailing backslash kept") << "\\\\srv\\share\\" << "\\\\srv\\share\\"
                                                 << QByteArray("\\\\srv\\share\\\r\n");
        QTest::newRow("empty stays empty") << "" << "" << QByteArray("\r\n");
        // 表 is 95 5C: its second byte is a backslash, the character is not.
        QTest::newRow("ends in 表") << "表" << "表\\" << QByteArray("\x95\x5C\x5C\r\n");
        QTest::newRow("blanks inside kept") << "D:\\my data " << "D:\\my data \\"
                                            << QByteArray("D:\\my data \\\r\n");
    }
    void folderEnter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QByteArray, bytes);
        kz::boardState().personFileMissing = 1;
        Form4 *f = Form4::open();
        auto *box = control<QLineEdit>(f, "Text1");
        QCOMPARE(box->text(), m_desk.shared(QString()));
        retype(box, typed);
        enter(box);
        QTRY_VERIFY(!Form4::loaded());
        QCOMPARE(kz::boardState().dataFolder, stored);
        QCOMPARE(readBytes(m_desk.local("pathfile.dat")), bytes);
        QCOMPARE(kz::boardState().personFileMissing, qint16(0));
    }

    // A path the file cannot carry back is refused as typed, with a message; nothing is stored.
    void folderRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("comma") << "D:\\a,b";
        QTest::newRow("double quote") << "D:\\\"a\"";
        QTest::newRow("leading blank") << " D:\\data";
        QTest::newRow("outside code page 932") << QStringLiteral("D:\\😀");
    }
    void folderRefused()
    {
        QFETCH(QString, typed);
        writeBytes(m_desk.local("pathfile.dat"), "old\\\r\n");
        kz::boardState().dataFolder = QStringLiteral("old\\");
        Form4 *f = Form4::open();
        auto *box = control<QLineEdit>(f, "Text1");
        MessageBoxes boxes;
        retype(box, typed);
        enter(box);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(Form4::loaded(), f);
        QCOMPARE(box->text(), typed);
        QCOMPARE(kz::boardState().dataFolder, QStringLiteral("old\\"));
        QCOMPARE(readBytes(m_desk.local("pathfile.dat")), QByteArray("old\\\r\n"));
    }

    // A pathfile.dat that cannot be written: the message, the dialog open with the path typed,
    // and the record keeping the folder the file still names.
    void folderSaveFails()
    {
        QFile::remove(m_desk.local("pathfile.dat"));
        QVERIFY(QDir(m_desk.dir.path()).mkdir(QStringLiteral("pathfile.dat")));
        kz::boardState().dataFolder = QStringLiteral("old\\");
        kz::boardState().personFileMissing = 1;
        Form4 *f = Form4::open();
        auto *box = control<QLineEdit>(f, "Text1");
        MessageBoxes boxes;
        retype(box, QStringLiteral("D:\\new"));
        enter(box);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(Form4::loaded(), f);
        QCOMPARE(box->text(), QStringLiteral("D:\\new"));
        QCOMPARE(kz::boardState().dataFolder, QStringLiteral("old\\"));
        QCOMPARE(kz::boardState().personFileMissing, qint16(1));
    }

    // "戻る" and the close box store nothing and switch the board's refresh on again; "戻る"
    // also brings the board window back.
    void folderBackAndCloseBox_data()
    {
        QTest::addColumn<bool>("back");
        QTest::newRow("back") << true;
        QTest::newRow("close box") << false;
    }
    void folderBackAndCloseBox()
    {
        QFETCH(bool, back);
        writeBytes(m_desk.local("pathfile.dat"), sjis(m_desk.shared(QString())) + "\r\n");
        Form1 *board = openBoard();
        board->setRefreshEnabled(false); // as the menu item does before it opens the dialog
        Form4 *f = Form4::open();
        retype(control<QLineEdit>(f, "Text1"), QStringLiteral("D:\\other"));
        if (back)
            click(control<QPushButton>(f, "Command1"));
        else
            f->close();
        QTRY_VERIFY(!Form4::loaded());
        QCOMPARE(kz::boardState().dataFolder, m_desk.shared(QString()));
        QCOMPARE(readBytes(m_desk.local("pathfile.dat")), sjis(m_desk.shared(QString())) + "\r\n");
        QVERIFY(Form1::loaded());
        QVERIFY(Form1::loaded()->refreshEnabled());
        if (back) QVERIFY(Form1::loaded()->isVisible());
    }

    // Whenever the dialog becomes the active window, the path box has the focus.
    void folderFocusOnActivation()
    {
        Form1 *board = openBoard();
        Form4 *f = Form4::open();
        QVERIFY(QTest::qWaitForWindowActive(f));
        auto *box = control<QLineEdit>(f, "Text1");
        QCOMPARE(QApplication::focusWidget(), box);
        control<QPushButton>(f, "Command1")->setFocus();
        board->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(board));
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        QCOMPARE(QApplication::focusWidget(), box);
    }

    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("12abc") << "12abc" << 12.0;
        QTest::newRow("abc") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("12.5") << "12.5" << 12.5;
        QTest::newRow("blanks ignored") << " 1 2 " << 12.0;
        QTest::newRow("sign and exponent") << "-3.5e2x" << -350.0;
        QTest::newRow("exponent without digits") << "7e" << 7.0;
        QTest::newRow("second point ends it") << "1.5.3" << 1.5;
        QTest::newRow("point first") << ".5" << 0.5;
        QTest::newRow("full-width digits are no number") << QStringLiteral("１２") << 0.0;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(settings::leadingNumber(text), value);
    }

    // Six Enters from the first box take every value, the focus then stands on "書込み", and one
    // more Enter writes parametr.dat and closes.
    void optionsEnterAll()
    {
        kz::BoardState &s = kz::boardState();
        setTypicalSettings(s);
        Form6 *f = Form6::open();
        QVERIFY(QTest::qWaitForWindowActive(f));
        const QStringList shown{"10", "5", "1200", "300", "10", QStringLiteral("山田")};
        const QStringList typed{"12.5", "2.5", "1500.5", "3.5", "12abc", QStringLiteral(" \"鈴木\",花子")};
        auto *write = control<QPushButton>(f, "Command2");
        QVERIFY(!write->isVisible());
        for (int i = 0; i < 6; ++i) {
            auto *box = control<QLineEdit>(f, QByteArray("Text" + QByteArray::number(i + 1)).constData());
            QCOMPARE(box->text(), shown[i]);
            QCOMPARE(QApplication::focusWidget(), box);
            retype(box, typed[i]);
            enter(box);
        }
        QVERIFY(write->isVisible());
        QCOMPARE(QApplication::focusWidget(), write);
        QCOMPARE(s.boardColumns, 12.5);
        QCOMPARE(s.paletteRows, qint16(2));
        QCOMPARE(s.cellWidth, 1500.5);
        QCOMPARE(s.cellHeight, qint16(4));
        QCOMPARE(s.labelFontSize, qint16(12));
        QCOMPARE(s.userName, QStringLiteral("＂鈴木＂.花子"));
        enter(write);
        QTRY_VERIFY(!Form6::loaded());
        QCOMPARE(readBytes(m_desk.local("parametr.dat")),
                 " 12.5 \r\n 2 \r\n 1500.5 \r\n 4 \r\n 12 \r\n" + sjis(QStringLiteral("＂鈴木＂.花子")) + "\r\n");
        QVERIFY(Form1::loaded());

        // The name reads back as it was stored.
        kz::BoardState back;
        QVERIFY(kz::loadSettings(back, kz::processDesk()));
        QCOMPARE(back.userName, s.userName);
    }

    // Values the board cannot use are refused with a message; the record and the box keep the
    // old value and the write button stays hidden.
    void optionsRefused_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        // A refused number gives way to the old value in the box; a refused name stays as
        // typed, so that only the one character needs changing.
        QTest::newRow("no columns") << 1 << "0";
        QTest::newRow("empty columns box") << 1 << "";
        QTest::newRow("columns rounding to 0") << 1 << "0.4";
        QTest::newRow("negative palette rows") << 2 << "-1";
        QTest::newRow("cell width 0") << 3 << "abc";
        QTest::newRow("cell height beyond 16 bits") << 4 << "40000";
        QTest::newRow("font size rounding to 0") << 5 << "0.5";
        QTest::newRow("name outside code page 932") << 6 << QStringLiteral("山田😀");
        QTest::newRow("name unfit for a memo file") << 6 << "a/b";
        QTest::newRow("name of a Windows device") << 6 << "Aux.1";
        QTest::newRow("name with a character Windows refuses") << 6 << "山田*";
        QTest::newRow("name ending in a blank") << 6 << QStringLiteral("山田 ");
    }
    void optionsRefused()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        kz::BoardState &s = kz::boardState();
        setTypicalSettings(s);
        const kz::BoardState before = s;
        Form6 *f = Form6::open();
        auto *edit = control<QLineEdit>(f, QByteArray("Text" + QByteArray::number(box)).constData());
        const QString old = edit->text();
        MessageBoxes boxes;
        retype(edit, typed);
        enter(edit);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(edit->text(), box == 6 ? typed : old);
        QVERIFY(!control<QPushButton>(f, "Command2")->isVisible());
        QCOMPARE(s.boardColumns, before.boardColumns);
        QCOMPARE(s.paletteRows, before.paletteRows);
        QCOMPARE(s.cellWidth, before.cellWidth);
        QCOMPARE(s.cellHeight, before.cellHeight);
        QCOMPARE(s.labelFontSize, before.labelFontSize);
        QCOMPARE(s.userName, before.userName);
    }

    // A negative width is no width, but a fraction of a twip and 3.5 rows are values the board
    // can use; the font size goes to the even neighbour.
    void optionsNearestInteger()
    {
        Form6 *f = Form6::open();
        auto *rows = control<QLineEdit>(f, "Text2");
        auto *font = control<QLineEdit>(f, "Text5");
        retype(rows, QStringLiteral("3.5"));
        enter(rows);
        QCOMPARE(kz::boardState().paletteRows, qint16(4));
        retype(font, QStringLiteral("2.5"));
        enter(font);
        QCOMPARE(kz::boardState().labelFontSize, qint16(2));
    }

    // Memos reach the user only by a name on the board: with person.dat loaded, a name not on it
    // is told and saved only on OK; Cancel keeps the dialog open on the name. Before a shared
    // folder is found (the first start) it is saved without asking.
    void optionsNameOffBoard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folderFound");
        QTest::addColumn<bool>("asks");
        QTest::newRow("on the board") << QStringLiteral("佐藤") << true << false;
        QTest::newRow("not on the board") << QStringLiteral("山口") << true << true;
        QTest::newRow("first start, no folder yet") << QStringLiteral("山口") << false << false;
    }
    void optionsNameOffBoard()
    {
        QFETCH(QString, name);
        QFETCH(bool, folderFound);
        QFETCH(bool, asks);
        if (folderFound)
            writeBytes(m_desk.shared(QStringLiteral("person.dat")),
                       " 2 \r\n" + sjis(QStringLiteral("山田\r\n在席\r\n佐藤\r\n会議\r\n")));
        else
            QFile::remove(m_desk.shared(QStringLiteral("person.dat")));
        {
            MessageBoxes folderMissing; // answers the board's "データファイルが見つかりません"
            openBoard();
            if (!folderFound) QTRY_COMPARE(folderMissing.texts.size(), 1);
            QCOMPARE(folderMissing.texts.size(), folderFound ? 0 : 1);
        }

        for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
            Form6 *f = Form6::open();
            auto *nameBox = control<QLineEdit>(f, "Text6");
            retype(nameBox, name);
            enter(nameBox);
            QStringList asked;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    asked << box->text();
                    box->button(answer)->click();
                }
            });
            poll.start(10);
            click(control<QPushButton>(f, "Command2"));
            QCOMPARE(asked.size(), asks ? 1 : 0);
            if (asks) QVERIFY2(asked[0].contains(name), qPrintable(asked[0]));
            const bool saved = !asks || answer == QMessageBox::Ok;
            QCOMPARE(QFile::exists(m_desk.local(QStringLiteral("parametr.dat"))), saved);
            if (saved) {
                QTRY_VERIFY(!Form6::loaded());
                break;
            }
            QVERIFY(Form6::loaded());
            QCOMPARE(f->focusWidget(), nameBox);
        }
    }

    // "戻る" right away writes nothing; after an Enter it leaves the value taken in the record
    // but parametr.dat as it was.
    // The own name must match the board exactly: a name as long as the field holds shows whole.
    void optionsNameShowsWhole()
    {
        kz::boardState().userName = QStringLiteral("長谷川左衛門之助三郎");
        Form6 *f = Form6::open();
        auto *name = control<QLineEdit>(f, "Text6");
        QCOMPARE(name->text(), QStringLiteral("長谷川左衛門之助三郎"));
        QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) < name->contentsRect().width() - 4);
        QVERIFY(name->geometry().right() < f->width());
        QVERIFY(control(f, "Label7")->geometry().right() < name->x()); // its caption beside it
        QCOMPARE(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Name), QStringLiteral("あなたの名前"));
    }

    void optionsBack()
    {
        writeBytes(m_desk.local("parametr.dat"), " 10 \r\n 5 \r\n 1200 \r\n 300 \r\n 10 \r\n\r\n");
        QVERIFY(kz::loadSettings());
        Form6 *f = Form6::open();
        click(control<QPushButton>(f, "Command1"));
        QTRY_VERIFY(!Form6::loaded());
        f = Form6::open();
        auto *width = control<QLineEdit>(f, "Text3");
        retype(width, QStringLiteral("2000"));
        enter(width);
        QVERIFY(control<QPushButton>(f, "Command2")->isVisible());
        click(control<QPushButton>(f, "Command1"));
        QTRY_VERIFY(!Form6::loaded());
        QCOMPARE(kz::boardState().cellWidth, 2000.0);
        QCOMPARE(readBytes(m_desk.local("parametr.dat")),
                 QByteArray(" 10 \r\n 5 \r\n 1200 \r\n 300 \r\n 10 \r\n\r\n"));
        QVERIFY(Form1::loaded());
    }

    // Tab visits the first four boxes, "戻る", "書込み" once it shows, the font size and the name.
    void optionsTabOrder()
    {
        Form6 *f = Form6::open();
        QVERIFY(QTest::qWaitForWindowActive(f));
        auto *first = control<QLineEdit>(f, "Text1");
        retype(first, QStringLiteral("10"));
        enter(first); // shows the write button; the focus moves to Text2
        const QStringList order{"Text3", "Text4", "Command1", "Command2", "Text5", "Text6", "Text1"};
        for (const QString &name : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
    }
};

KZTEST_MAIN(TestSettingsDialogs)
#include "tst_settings_dialogs.moc"
