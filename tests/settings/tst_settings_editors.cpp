// The three list editors (names Form3, destinations Form5, message sources Form8), driven
// through their real list boxes, boxes and buttons: the lists they leave in the board's record,
// the bytes of place.dat, denmoto.dat and the shared person.dat, and the board window after them.
#include "board/DataFiles.h"
#include "mainwindow/Form1.h"
#include "settings/Form3.h"
#include "settings/Form5.h"
#include "settings/Form8.h"
#include "ui/Fonts.h"
#include "ui/Placement.h"
#include "ui/Twips.h"

#include "support/Boxes.h"
#include "support/Desk.h"
#include "support/FileWork.h"
#include "support/TestMain.h"
#include "support/Board.h"
#include "support/Widgets.h"

#include <QLabel>
#include <QtTest>

using namespace kztest;

namespace {

// The controls of an open editor.
struct Editor {
    QWidget *window;
    QListWidget *list, *places;
    QLineEdit *changeBox, *addBox;
    QPushButton *change, *add, *remove, *write, *back;

    explicit Editor(QWidget *w)
        : window(w), list(control<QListWidget>(w, "List1")), places(control<QListWidget>(w, "List2")),
          changeBox(control<QLineEdit>(w, "Text1")), addBox(control<QLineEdit>(w, "Text2")),
          change(control<QPushButton>(w, "Command2")), add(control<QPushButton>(w, "Command3")),
          remove(control<QPushButton>(w, "Command4")), write(control<QPushButton>(w, "Command5")),
          back(control<QPushButton>(w, "Command1"))
    {
    }
    int selected() const
    {
        const auto items = list->selectedItems();
        return items.isEmpty() ? -1 : list->row(items.first());
    }
    void addEntry(const QString &text)
    {
        click(add);
        typeText(addBox, text);
        enter(addBox);
    }
    void changeEntry(int row, const QString &text)
    {
        clickRow(list, row);
        click(change);
        retype(changeBox, text);
        enter(changeBox);
    }
};

QStringList numbered(const QString &stem, int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i) out << stem + QString::number(i);
    return out;
}

} // namespace

class TestSettingsEditors : public QObject {
    Q_OBJECT

    Desk m_desk;

    void closeAll()
    {
        Form3::unload();
        Form5::unload();
        Form8::unload();
        Form1::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void givePlaces(const QStringList &places)
    {
        writeBytes(m_desk.local("place.dat"), listDat(places));
        QVERIFY(kz::loadPlaces());
    }

private slots:
    void init() { m_desk.reset(); }
    void cleanup() { closeAll(); }

    // Each editor opens at the board window's corner with its list, no selection, the write
    // button hidden, and the focus on "戻る" (names, destinations) or on the list (sources).
    void opening_data()
    {
        QTest::addColumn<int>("editor");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("sizable");
        QTest::addColumn<QString>("focus");
        QTest::newRow("names") << 3 << 3500.0 << QStringLiteral("名前の編集") << true << "Command1";
        QTest::newRow("destinations") << 5 << 3500.0 << QStringLiteral("行先の編集") << false << "Command1";
        QTest::newRow("message sources") << 8 << 3800.0 << QStringLiteral("伝言元の編集") << true << "List1";
    }
    void opening()
    {
        QFETCH(int, editor);
        QFETCH(double, width);
        QFETCH(QString, title);
        QFETCH(bool, sizable);
        QFETCH(QString, focus);
        writeBytes(m_desk.shared("person.dat"), personDat({{"A", "a"}, {"B", "b"}}));
        givePlaces({"A", "B"});
        writeBytes(m_desk.local("denmoto.dat"), listDat({"A", "B"}));
        Form1 *board = openBoard();
        QTRY_VERIFY(!ui::placing(board));
        ui::moveOuterTwips(board, 1500, 900);
        QWidget *w = editor == 3 ? static_cast<QWidget *>(Form3::open())
                   : editor == 5 ? static_cast<QWidget *>(Form5::open())
                                 : static_cast<QWidget *>(Form8::open());
        QVERIFY(QTest::qWaitForWindowActive(w));
        Editor e(w);
        QCOMPARE(ui::outerTwips(w).topLeft(), board->outerTwips().topLeft());
        // The outer size to the nearest whole pixel (15 twips at 96 dpi).
        QVERIFY(qAbs(ui::outerTwips(w).width() - width) < 15);
        QCOMPARE(ui::outerTwips(w).height(), 3000.0);
        QCOMPARE(w->windowTitle(), QStringLiteral("行き先案内板 ［ 風見盤 ］"));
        QCOMPARE(control<QLabel>(w, "Label3")->text(), title);
        QCOMPARE(entries(e.list), QStringList({"A", "B"}));
        QCOMPARE(e.selected(), -1);
        QVERIFY(!e.write->isVisible() && !e.changeBox->isVisible() && !e.addBox->isVisible());
        QCOMPARE(w->minimumSize() == w->maximumSize(), !sizable);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(e.places != nullptr, editor == 3);
        if (e.places) QVERIFY(!e.places->isVisible());

        // A sizable editor gives the room it gains to the list; what stands under it moves down,
        // what stands right of it moves right. It never gets smaller than designed.
        if (!sizable) return;
        const auto placeOf = [w](const char *name) { return control(w, name)->geometry(); };
        const QRect list = placeOf("List1"), back = placeOf("Command1"), write = placeOf("Command5"),
                    box = placeOf("Text2");
        w->resize(w->size() + QSize(100, 300));
        QCOMPARE(placeOf("List1"), list.adjusted(0, 0, 100, 300));
        QCOMPARE(placeOf("Command1"), back.translated(100, 300)); // at the lower right corner
        QCOMPARE(placeOf("Command5"), write.translated(100, 300));
        QCOMPARE(placeOf("Text2"), box.translated(0, 300).adjusted(0, 0, 100, 0));
        QCOMPARE(w->minimumSize(), w->size() - QSize(100, 300));
    }

    // The destination editor's round: add at the top and after the last entry, change without
    // and with editing, delete, write; then place.dat and the board.
    void destinationsRound()
    {
        givePlaces({"A", "B"});
        Editor e(Form5::open());

        e.addEntry(QStringLiteral("会議室")); // nothing selected: to the top, selected
        QCOMPARE(entries(e.list), QStringList({QStringLiteral("会議室"), "A", "B"}));
        QCOMPARE(e.selected(), 0);
        QVERIFY(e.write->isVisible() && !e.addBox->isVisible());

        clickRow(e.list, 2);
        click(e.add);
        QVERIFY(!e.write->isVisible()); // opening the add box hides the write button
        typeText(e.addBox, QStringLiteral("外出"));
        enter(e.addBox); // the last entry selected: to the end
        QCOMPARE(entries(e.list), QStringList({QStringLiteral("会議室"), "A", "B", QStringLiteral("外出")}));
        QCOMPARE(e.selected(), 3);

        clickRow(e.list, 1);
        click(e.change);
        QVERIFY(!e.write->isVisible());
        QCOMPARE(e.changeBox->text(), QStringLiteral("A"));
        enter(e.changeBox); // unedited: the list as it was, nothing selected
        QCOMPARE(entries(e.list), QStringList({QStringLiteral("会議室"), "A", "B", QStringLiteral("外出")}));
        QCOMPARE(e.selected(), -1);
        QVERIFY(e.write->isVisible() && !e.changeBox->isVisible());

        // Commas, leading blanks and double quotes would not read back from the file.
        e.changeEntry(1, QStringLiteral("  \"本社\",2F"));
        QCOMPARE(e.list->item(1)->text(), QStringLiteral("＂本社＂.2F"));

        clickRow(e.list, 2);
        click(e.remove);
        QCOMPARE(entries(e.list), QStringList({QStringLiteral("会議室"), QStringLiteral("＂本社＂.2F"), QStringLiteral("外出")}));
        QCOMPARE(e.selected(), -1);

        click(e.write);
        QTRY_VERIFY(!Form5::loaded());
        const QStringList written{QStringLiteral("会議室"), QStringLiteral("＂本社＂.2F"), QStringLiteral("外出")};
        QCOMPARE(readBytes(m_desk.local("place.dat")), listDat(written));
        QCOMPARE(kz::boardState().placeCount, qint16(3));
        QVERIFY(Form1::loaded() && Form1::loaded()->isVisible());

        kz::BoardState back;
        QVERIFY(kz::loadPlaces(back, kz::processDesk()));
        QCOMPARE(QStringList(back.placeNames.begin(), back.placeNames.begin() + back.placeCount), written);
    }

    // Deleting the only entry and writing saves a count of 0.
    void deleteOnlyEntry()
    {
        givePlaces({"A"});
        Editor e(Form5::open());
        clickRow(e.list, 0);
        click(e.remove);
        QVERIFY(e.write->isVisible());
        click(e.write);
        QTRY_VERIFY(!Form5::loaded());
        QCOMPARE(readBytes(m_desk.local("place.dat")), QByteArray(" 0 \r\n"));
        QCOMPARE(kz::boardState().placeCount, qint16(0));
    }

    // "変更" or "削除" without a selection does nothing; Enter in the change box after its entry
    // was deleted replaces nothing and closes the box.
    void changeWithoutSelection()
    {
        givePlaces({"A", "B"});
        Editor e(Form5::open());
        click(e.change);
        click(e.remove);
        QVERIFY(!e.changeBox->isVisible() && !e.write->isVisible());
        QCOMPARE(entries(e.list), QStringList({"A", "B"}));

        clickRow(e.list, 0);
        click(e.change);
        retype(e.changeBox, QStringLiteral("X"));
        click(e.remove);
        enter(e.changeBox);
        QCOMPARE(entries(e.list), QStringList({"B"}));
        QVERIFY(!e.changeBox->isVisible());
        QVERIFY(e.write->isVisible()); // the delete is still to be written
    }

    // "戻る" drops every change; the destination and source editors bring the board window back
    // (loading it anew when it was closed), the names editor only closes.
    void back_data()
    {
        QTest::addColumn<int>("editor");
        QTest::newRow("names") << 3;
        QTest::newRow("destinations") << 5;
        QTest::newRow("message sources") << 8;
    }
    void back()
    {
        QFETCH(int, editor);
        const QByteArray persons = personDat({{"A", "a"}});
        writeBytes(m_desk.shared("person.dat"), persons);
        QVERIFY(kz::loadPersons());
        givePlaces({"A"});
        writeBytes(m_desk.local("denmoto.dat"), listDat({"A"}));
        QVERIFY(kz::loadSources());
        Editor e(editor == 3 ? static_cast<QWidget *>(Form3::open())
                 : editor == 5 ? static_cast<QWidget *>(Form5::open())
                               : static_cast<QWidget *>(Form8::open()));
        e.addEntry(QStringLiteral("新"));
        e.changeEntry(1, QStringLiteral("変"));
        click(e.back);
        QTRY_VERIFY(!e.window->isVisible());
        QCOMPARE(kz::boardState().personCount, qint16(1));
        QCOMPARE(kz::boardState().placeCount, qint16(1));
        QCOMPARE(kz::boardState().sourceCount, qint16(1));
        QCOMPARE(kz::boardState().personNames[0], QStringLiteral("A"));
        QCOMPARE(readBytes(m_desk.shared("person.dat")), persons);
        QCOMPARE(readBytes(m_desk.local("place.dat")), listDat({"A"}));
        QCOMPARE(readBytes(m_desk.local("denmoto.dat")), listDat({"A"}));
        QCOMPARE(Form1::loaded() != nullptr, editor != 3);
    }

    // Twenty message sources save the first seventeen.
    void sourcesSaveSeventeen()
    {
        writeBytes(m_desk.local("denmoto.dat"), listDat(numbered("S", 3)));
        QVERIFY(kz::loadSources());
        Editor e(Form8::open());
        clickRow(e.list, 2);
        for (int i = 4; i <= 20; ++i) e.addEntry(QStringLiteral("S%1").arg(i));
        QCOMPARE(entries(e.list), numbered("S", 20));
        click(e.write);
        QTRY_VERIFY(!Form8::loaded());
        QCOMPARE(kz::boardState().sourceCount, qint16(17));
        QCOMPARE(readBytes(m_desk.local("denmoto.dat")), listDat(numbered("S", 17)));
        QVERIFY(Form1::loaded());
    }

    // A list holds at most 101 entries: a further add is refused with a message.
    void fullListRefusesAdd()
    {
        givePlaces(numbered("P", 101));
        Editor e(Form5::open());
        MessageBoxes boxes;
        click(e.add);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(!e.addBox->isVisible());
        QCOMPARE(e.list->count(), 101);

        clickRow(e.list, 0);
        click(e.remove);
        e.addEntry(QStringLiteral("P0")); // room again
        QCOMPARE(e.list->count(), 101);
        QCOMPARE(boxes.texts.size(), 1);
    }

    // An entry code page 932 cannot store is refused with a message; the box stays open with it.
    void unstorableEntryRefused()
    {
        givePlaces({"A"});
        Editor e(Form5::open());
        MessageBoxes boxes;
        e.addEntry(QStringLiteral("外出😀"));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts.first().contains(QStringLiteral("U+1F600")));
        QVERIFY(e.addBox->isVisible());
        QCOMPARE(e.addBox->text(), QStringLiteral("外出😀"));
        QCOMPARE(entries(e.list), QStringList({"A"}));
        QVERIFY(!e.write->isVisible());
    }

    // A place.dat that cannot be written: the message, the editor open with its list, and the
    // record as it was.
    void writeFails()
    {
        givePlaces({"A"});
        QFile::remove(m_desk.local("place.dat"));
        QVERIFY(QDir(m_desk.dir.path()).mkdir(QStringLiteral("place.dat")));
        Editor e(Form5::open());
        e.addEntry(QStringLiteral("B"));
        MessageBoxes boxes;
        click(e.write);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(Form5::loaded(), e.window);
        QCOMPARE(entries(e.list), QStringList({"B", "A"}));
        QCOMPARE(kz::boardState().placeCount, qint16(1));
        QCOMPARE(kz::boardState().placeNames[0], QStringLiteral("A"));
    }

    // The names editor: a renamed person keeps the destination, a new one gets " ", a deleted one
    // takes the destination along; a destination another desk changed while the editor was open
    // survives the write; the board window starts again where it stood, with a cell per person.
    void namesRound()
    {
        writeBytes(m_desk.shared("person.dat"),
                   personDat({{QStringLiteral("山田"), QStringLiteral("会議")},
                                {QStringLiteral("鈴木"), QStringLiteral("外出")},
                                {QStringLiteral("高橋"), QStringLiteral("在席")}}));
        Form1 *board = openBoard();
        // Moved once it stands at the screen's corner, where it puts itself when it starts.
        QTRY_VERIFY(!ui::placing(board));
        ui::moveOuterTwips(board, 1500, 900);
        const QPointF place = board->outerTwips().topLeft();
        Editor e(Form3::open());
        QCOMPARE(entries(e.places), QStringList({QStringLiteral("会議"), QStringLiteral("外出"), QStringLiteral("在席")}));

        e.changeEntry(1, QStringLiteral("佐藤"));
        QVERIFY(e.write->isVisible());
        click(e.add);
        QVERIFY(e.write->isVisible()); // the names editor leaves the write button as it is
        typeText(e.addBox, QStringLiteral("田中"));
        enter(e.addBox); // nothing selected: to the top, with the destination " "
        QCOMPARE(e.selected(), 0);
        QCOMPARE(e.places->currentRow(), 0);
        clickRow(e.list, 3);
        click(e.remove);
        QCOMPARE(entries(e.list), QStringList({QStringLiteral("田中"), QStringLiteral("山田"), QStringLiteral("佐藤")}));
        QCOMPARE(entries(e.places), QStringList({" ", QStringLiteral("会議"), QStringLiteral("外出")}));

        // Another desk sends 山田 on a business trip meanwhile.
        kz::BoardState other;
        other.dataFolder = m_desk.shared(QString());
        const kz::DeskPaths otherDesk{m_desk.shared(QString())};
        QVERIFY(kz::loadPersons(other, otherDesk));
        other.personPlaces[0] = QStringLiteral("出張");
        QVERIFY(kz::savePersons(other, otherDesk, kz::PersonsChange::place(0)));

        click(e.write);
        QTRY_VERIFY(!Form3::loaded());
        QCOMPARE(readBytes(m_desk.shared("person.dat")),
                 personDat({{QStringLiteral("田中"), " "},
                              {QStringLiteral("山田"), QStringLiteral("出張")},
                              {QStringLiteral("佐藤"), QStringLiteral("外出")}}));

        Form1 *restarted = Form1::loaded();
        QVERIFY(restarted && restarted != board);
        QVERIFY(fileWorkDone()); // the restarted board's read of the files
        QTRY_COMPARE(restarted->outerTwips().topLeft(), place); // placed once the window is shown
        QCOMPARE(kz::boardState().personCount, qint16(3));
        QCOMPARE(kz::boardState().personPlaces[0], QString()); // " " reads back empty
        QCOMPARE(restarted->findChildren<QLabel *>(QStringLiteral("Label1")).size(), 3);
    }

    // A name that cannot become a memo file name on every desk is refused like an unstorable one.
    void unsafeNameRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("messageHolds");
        QTest::newRow("path") << QStringLiteral("営業/企画") << QStringLiteral("「/」");
        QTest::newRow("device") << QStringLiteral("con") << QStringLiteral("装置名「CON」");
        QTest::newRow("device with extension") << QStringLiteral("LPT1.営業") << QStringLiteral("装置名「LPT1」");
        QTest::newRow("question mark") << QStringLiteral("A?B") << QStringLiteral("「?」");
        QTest::newRow("trailing dot") << QStringLiteral("x.") << QStringLiteral("末尾");
    }
    void unsafeNameRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, messageHolds);
        Editor e(Form3::open());
        MessageBoxes boxes;
        e.addEntry(name);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(messageHolds), qPrintable(boxes.texts[0]));
        QCOMPARE(e.list->count(), 0);
        QVERIFY(e.addBox->isVisible()); // the box stays open with the name to correct
    }

    // Entries the editor did not touch are written back as stored: bytes that are no code page
    // 932 text (41 95) and a quoted name holding a comma do not stop the write or change.
    void untouchedEntriesKeepTheirBytes()
    {
        const QByteArray odd = QByteArray::fromHex("4195");
        writeBytes(m_desk.shared("person.dat"),
                   " 3 \r\n" + odd + "\r\nx\r\n\"a,b\"\r\n" + odd + "\r\n" + sjis(QStringLiteral("鈴木")) + "\r\nc\r\n");
        openBoard();
        Editor e(Form3::open());
        MessageBoxes boxes;
        e.changeEntry(2, QStringLiteral("佐藤"));
        e.addEntry(QStringLiteral("田中"));
        click(e.write);
        QTRY_VERIFY(!Form3::loaded());
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.value(0)));
        QCOMPARE(readBytes(m_desk.shared("person.dat")),
                 " 4 \r\n" + sjis(QStringLiteral("田中")) + "\r\n \r\n" + odd + "\r\nx\r\n\"a,b\"\r\n" + odd + "\r\n"
                     + sjis(QStringLiteral("佐藤")) + "\r\nc\r\n");
    }
};

KZTEST_MAIN(TestSettingsEditors)
#include "tst_settings_editors.moc"
