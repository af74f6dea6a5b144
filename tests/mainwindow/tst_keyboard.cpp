// The board and its windows worked by keys alone, as a user without a mouse does: the keyboard
// cursor over the cells, a destination typed and a preset applied, a memo written (its caller
// chosen from the palette of sources) and sent, a memo read and deleted, every dialog closed by Esc
// with nothing stored, the menus' letters; and what a screen reader is told of it all.
#include "board/BoardState.h"
#include "board/MemoFile.h"
#include "mainwindow/Form1.h"
#include "memos/Form7.h"
#include "memos/Form9.h"
#include "memos/MemoTextBox.h"
#include "palette/Form2.h"
#include "settings/Form3.h"
#include "settings/Form4.h"
#include "settings/Form5.h"
#include "settings/Form6.h"
#include "settings/Form8.h"
#include "ui/FocusFrame.h"

#include "support/Desk.h"
#include "support/FileWork.h"
#include "support/TestMain.h"
#include "support/Board.h"
#include "support/Widgets.h"

#include <QAccessible>
#include <QDir>
#include <QDirIterator>
#include <QMenu>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace kztest;

namespace {

// Twelve persons at ten to a row: cell 11 stands under cell 1.
QList<Person> office()
{
    QList<Person> persons;
    const QStringList names = {QStringLiteral("山田"), QStringLiteral("佐藤"), QStringLiteral("鈴木"),
                               QStringLiteral("高橋"), QStringLiteral("田中"), QStringLiteral("伊藤"),
                               QStringLiteral("渡辺"), QStringLiteral("中村"), QStringLiteral("小林"),
                               QStringLiteral("加藤"), QStringLiteral("吉田"), QStringLiteral("山本")};
    for (const QString &name : names) persons.append({name, QStringLiteral("在席")});
    persons[2].second = QStringLiteral("外出");
    return persons;
}

QWidget *focused() { return QApplication::focusWidget(); }

// A key pressed where the keyboard's focus is, as the window system delivers it.
void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *w = focused();
    QVERIFY2(w, "no widget has the focus");
    QTest::keyClick(w, k, modifiers);
}

// Tab until the control has the focus (at most 30 times).
bool tabTo(QWidget *control)
{
    for (int i = 0; i < 30 && focused() != control; ++i) QTest::keyClick(focused(), Qt::Key_Tab);
    return focused() == control;
}

// Every file of the desk and its shared folder, to see that nothing was stored.
QMap<QString, QByteArray> filesOf(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, readBytes(path));
    }
    return files;
}

QAccessibleInterface *accessible(QObject *o) { return QAccessible::queryAccessibleInterface(o); }

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void cleanup()
    {
        closeBoard();
        board = nullptr;
    }

    void cursorMovesAndOwnDestinationIsTyped();
    void presetAppliedFromThePalette();
    void memoWrittenAndSent();
    void memoReadAndDeleted();
    void escClosesEveryDialogStoringNothing_data();
    void escClosesEveryDialogStoringNothing();
    void menuLettersChooseItems();
    void accessibleNamesAndRoles();

private:
    std::unique_ptr<Desk> desk;
    Form1 *board = nullptr;
    // A fresh desk for the user, `before` run on it, then the board.
    void start(const QString &user, const std::function<void()> &before = {});
    QLabel *name(int i) { return element(board, QStringLiteral("Label1"), i); }
    QLabel *place(int i) { return element(board, QStringLiteral("Label2"), i); }
    QWidget *grid() { return name(0)->parentWidget(); }
    QRect cell(int i) { return name(i)->geometry().united(place(i)->geometry()); }
    QRect mark() { return control(grid(), "CursorMark")->geometry(); }
    QWidget *memoFocus() { return Form7::loaded() ? Form7::loaded()->focusWidget() : nullptr; }
};

void TestKeyboard::start(const QString &user, const std::function<void()> &before)
{
    desk = std::make_unique<Desk>();
    desk->writeLocalFiles({QStringLiteral("会議"), QStringLiteral("外出"), QStringLiteral("帰宅")},
                          {QStringLiteral("Ａ商事"), QStringLiteral("Ｂ工業")}, user);
    desk->writePersons(office());
    if (before) before();
    board = openBoard();
    QVERIFY(QTest::qWaitForWindowActive(board));
}

// The cursor starts on the user's own cell; Enter opens the empty box there, the menu key the
// filled one; Esc closes a box storing nothing.
void TestKeyboard::cursorMovesAndOwnDestinationIsTyped()
{
    start(QStringLiteral("鈴木"));
    QCOMPARE(mark(), cell(2));
    QVERIFY(tabTo(grid()));
    QVERIFY(ui::focusFramed() != grid()); // the grid shows its focus by its cursor

    const QList<std::pair<Qt::Key, int>> moves = {{Qt::Key_Right, 3}, {Qt::Key_Left, 2}, {Qt::Key_Up, 2},
                                                 {Qt::Key_Home, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 11},
                                                 {Qt::Key_Up, 1},   {Qt::Key_End, 11}, {Qt::Key_Right, 11}};
    for (const auto &[k, to] : moves) {
        key(k);
        QCOMPARE(mark(), cell(to));
    }

    key(Qt::Key_Home);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Return);
    auto *box = control<QLineEdit>(board, "Text1");
    QVERIFY(box->isVisible());
    QCOMPARE(focused(), box);
    QVERIFY(box->text().isEmpty());
    // Tab goes on from the box to the destination button, and Shift+Tab back to the box.
    key(Qt::Key_Tab);
    QCOMPARE(focused(), control(board, "Command1"));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), box);
    typeText(box, QStringLiteral("会議室"));
    enter(focused());
    QVERIFY(box->isHidden());
    QCOMPARE(focused(), grid());
    QList<Person> expected = office();
    expected[2].second = QStringLiteral("会議室");
    QCOMPARE(desk->personFile(), personDat(expected));

    // The menu key (or Shift+F10) opens the box filled with the destination, as a right click.
    for (const auto &[k, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        key(k, modifiers);
        QCOMPARE(focused(), box);
        QCOMPARE(box->text(), QStringLiteral("会議室"));
        typeText(box, QStringLiteral("x"));
        key(Qt::Key_Escape);
        QVERIFY(box->isHidden());
        QCOMPARE(focused(), grid());
    }
    QVERIFY(fileWorkDone());
    QCOMPARE(desk->personFile(), personDat(expected));
}

// 行先 opens the palette; the arrow keys, Home and End choose a preset, Enter puts it into the
// cell under the keyboard cursor and closes the palette; Esc closes it with nothing changed.
void TestKeyboard::presetAppliedFromThePalette()
{
    start(QStringLiteral("田中"));
    auto *command1 = control<QPushButton>(board, "Command1");
    QCOMPARE(focused(), command1);
    key(Qt::Key_Return);
    QVERIFY(Form2::loaded());
    key(Qt::Key_Escape);
    QVERIFY(!Form2::loaded());
    QCOMPARE(kz::boardState().paletteOpen, qint16(0));

    key(Qt::Key_Return);
    QVERIFY(Form2::loaded());
    key(Qt::Key_Down); // the first key marks the first preset
    QWidget *chosen = control(Form2::loaded(), "CursorMark");
    QCOMPARE(chosen->geometry(), element(Form2::loaded(), QStringLiteral("Label1"), 0)->geometry());
    key(Qt::Key_End);
    QCOMPARE(chosen->geometry(), element(Form2::loaded(), QStringLiteral("Label1"), 2)->geometry());
    key(Qt::Key_Return);
    QVERIFY(!Form2::loaded());
    QVERIFY(fileWorkDone());
    QCOMPARE(place(4)->text(), QStringLiteral("帰宅"));
    QList<Person> expected = office();
    expected[4].second = QStringLiteral("帰宅");
    QCOMPARE(desk->personFile(), personDat(expected));

    // A window manager may give the palette itself the keyboard: the same keys work there.
    key(Qt::Key_Escape); // nothing open: nothing happens
    QVERIFY(tabTo(command1));
    key(Qt::Key_Return);
    QVERIFY(Form2::loaded());
    QTest::keyClick(Form2::loaded(), Qt::Key_Home);
    QTest::keyClick(Form2::loaded(), Qt::Key_Return);
    QVERIFY(!Form2::loaded());
    QVERIFY(fileWorkDone());
    QCOMPARE(place(4)->text(), QStringLiteral("会議"));
    key(Qt::Key_Return);
    QTest::keyClick(Form2::loaded(), Qt::Key_Escape);
    QVERIFY(!Form2::loaded());
    QCOMPARE(kz::boardState().paletteOpen, qint16(0));
}

// Memo mode by the memo button, the keyboard cursor on 山田, Enter: the pad. The caller comes from
// the palette of sources by keys, the message is typed, and Enter on 送信 sends it.
void TestKeyboard::memoWrittenAndSent()
{
    start(QStringLiteral("鈴木"));
    QVERIFY(tabTo(control(board, "Command2")));
    key(Qt::Key_Space);
    QCOMPARE(kz::boardState().memoMode, qint16(1));
    QVERIFY(tabTo(grid()));
    key(Qt::Key_Home);
    key(Qt::Key_Return);
    QTRY_VERIFY(Form7::loaded() && Form7::loaded()->isActiveWindow());
    Form7 *memo = Form7::loaded();
    QCOMPARE(control<QLabel>(memo, "Label1")->text(), QStringLiteral("山田"));

    QVERIFY(tabTo(control(memo, "Option1")));
    key(Qt::Key_Space);
    QVERIFY(control<QRadioButton>(memo, "Option1")->isChecked());
    QVERIFY(tabTo(control(memo, "Command3")));
    key(Qt::Key_Return);
    QTRY_VERIFY(Form9::loaded() && focused() && focused()->window() == Form9::loaded());
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    QVERIFY(!Form9::loaded());
    QTRY_COMPARE(focused(), control(memo, "Text1"));
    key(Qt::Key_Return);
    QCOMPARE(memoFocus(), control(memo, "Text2"));
    typeText(focused(), QStringLiteral("折り返し"));
    key(Qt::Key_Return);
    QCOMPARE(memoFocus(), control(memo, "Command2"));
    key(Qt::Key_Return);
    QTRY_VERIFY(!Form7::loaded());
    QVERIFY(fileWorkDone());

    const QByteArray bytes = readBytes(desk->shared(QStringLiteral("山田.mem")));
    QCOMPARE(bytes.size(), kz::MemoRecord::kSize);
    const kz::MemoRecord sent = kz::MemoRecord::fromBytes(bytes.constData());
    QCOMPARE(sent.caller.trimmed(), QStringLiteral("Ｂ工業"));
    QCOMPARE(sent.kind, qint16(1));
    QCOMPARE(sent.message.trimmed(), QStringLiteral("折り返し"));
    QCOMPARE(sent.taker.trimmed(), QStringLiteral("鈴木"));
}

// With a memo waiting, Enter on 伝言 shows it; Tab to 削除 and Enter delete it.
void TestKeyboard::memoReadAndDeleted()
{
    start(QStringLiteral("佐藤"), [this] { writeRecords(desk->shared(QStringLiteral("佐藤.mem")), {1}); });
    QVERIFY(kz::boardState().hasUnread);
    QVERIFY(tabTo(control(board, "Command2")));
    key(Qt::Key_Return);
    QTRY_VERIFY(Form7::loaded() && Form7::loaded()->isActiveWindow());
    Form7 *memo = Form7::loaded();
    QCOMPARE(control<MemoTextBox>(memo, "Text1")->text(), QStringLiteral("rec1"));
    QVERIFY(tabTo(control(memo, "Command4")));
    key(Qt::Key_Return);
    QTRY_VERIFY(!Form7::loaded());
    QVERIFY(fileWorkDone());
    QCOMPARE(statusOf(desk->shared(QStringLiteral("佐藤.mem")), 1), qint16(0));
}

void TestKeyboard::escClosesEveryDialogStoringNothing_data()
{
    QTest::addColumn<QKeySequence>("opens");
    QTest::addColumn<QString>("window");
    QTest::newRow("data folder") << QKeySequence(QStringLiteral("Ctrl+F")) << QStringLiteral("Form4");
    QTest::newRow("names") << QKeySequence(QStringLiteral("Ctrl+N")) << QStringLiteral("Form3");
    QTest::newRow("destinations") << QKeySequence(QStringLiteral("Ctrl+P")) << QStringLiteral("Form5");
    QTest::newRow("options") << QKeySequence(QStringLiteral("Ctrl+O")) << QStringLiteral("Form6");
    QTest::newRow("sources") << QKeySequence(QStringLiteral("Ctrl+S")) << QStringLiteral("Form8");
    QTest::newRow("memo pad") << QKeySequence() << QStringLiteral("Form7");
}

// Something is typed into the window and Esc pressed: the window closes as its back or cancel
// button closes it, and no file of the desk or the shared folder changed.
void TestKeyboard::escClosesEveryDialogStoringNothing()
{
    QFETCH(QKeySequence, opens);
    QFETCH(QString, window);
    start(QStringLiteral("山田"));
    const auto before = filesOf(desk->dir.path());
    if (opens.isEmpty()) { // memo mode, Enter on the own cell
        QVERIFY(tabTo(control(board, "Command2")));
        key(Qt::Key_Space);
        QVERIFY(tabTo(grid()));
        key(Qt::Key_Return);
    } else {
        QTest::keySequence(board->windowHandle(), opens);
    }
    const auto shown = [&window] {
        QWidget *w = QApplication::activeWindow();
        return w && QLatin1String(w->metaObject()->className()) == window ? w : nullptr;
    };
    QTRY_VERIFY(shown());
    QWidget *dialog = shown();
    if (auto *list = dialog->findChild<QListWidget *>(QStringLiteral("List1"))) {
        list->setFocus(); // a list editor: an entry deleted, not yet written
        list->setCurrentRow(0);
        QTest::keyClick(dialog->findChild<QPushButton *>(QStringLiteral("Command4")), Qt::Key_Space);
    } else {
        typeText(focused(), QStringLiteral("9"));
    }
    QPointer<QWidget> alive(dialog);
    key(Qt::Key_Escape);
    QTRY_VERIFY(!alive);
    QVERIFY(board->refreshEnabled());
    QVERIFY(fileWorkDone());
    QCOMPARE(filesOf(desk->dir.path()), before);
}

// The letter in brackets of a menu item chooses it while the menu is open.
void TestKeyboard::menuLettersChooseItems()
{
    start(QStringLiteral("山田"));
    auto *edit = board->findChild<QMenu *>(QStringLiteral("m2"));
    edit->popup(board->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    QTest::keyClick(edit, Qt::Key_P);
    QTRY_VERIFY(Form5::loaded());
}

// What a screen reader hears: each destination with its person, the cell under the keyboard
// cursor as the grid's focused part, the pad as a dialog with its boxes named by their captions
// and its texts without the record's padding, and what the buttons do.
void TestKeyboard::accessibleNamesAndRoles()
{
    start(QStringLiteral("鈴木"));
    QVERIFY(tabTo(grid()));
    QAccessibleInterface *cellNow = accessible(grid())->focusChild();
    QVERIFY(cellNow);
    QCOMPARE(cellNow->text(QAccessible::Name), QStringLiteral("鈴木: 外出"));
    QCOMPARE(cellNow->role(), QAccessible::StaticText);
    key(Qt::Key_Left);
    QCOMPARE(accessible(grid())->focusChild()->text(QAccessible::Name), QStringLiteral("佐藤: 在席"));
    QCOMPARE(accessible(name(1))->text(QAccessible::Name), QStringLiteral("佐藤"));

    QAccessibleInterface *memoButton = accessible(control(board, "Command2"));
    QCOMPARE(memoButton->role(), QAccessible::Button);
    QVERIFY(memoButton->text(QAccessible::Description).contains(QStringLiteral("右ボタン")));
    QVERIFY(control(board, "Command2")->toolTip().contains(QStringLiteral("左ボタン")));
    QVERIFY(!accessible(control(board, "Command1"))->text(QAccessible::Description).isEmpty());

    // A memo read from the file, its fields padded with blanks there.
    kz::MemoRecord record;
    record.status = 1;
    record.recipient = QStringLiteral("鈴木");
    record.taker = QStringLiteral("山田");
    record.caller = QStringLiteral("Ａ商事");
    record.message = QStringLiteral("至急");
    const QByteArray bytes = record.toBytes().bytes;
    Form7 *memo = Form7::open();
    memo->showMemo(kz::MemoRecord::fromBytes(bytes.constData()));
    QAccessibleInterface *pad = accessible(memo);
    QCOMPARE(pad->role(), QAccessible::Dialog);
    QCOMPARE(pad->text(QAccessible::Name), QStringLiteral("伝言メモ"));
    QAccessibleInterface *caller = accessible(control(memo, "Text1"));
    QCOMPARE(caller->role(), QAccessible::EditableText);
    QCOMPARE(caller->text(QAccessible::Name), QStringLiteral("会社名・所属・氏名"));
    QCOMPARE(caller->text(QAccessible::Value), QStringLiteral("Ａ商事"));
    QCOMPARE(accessible(control(memo, "Text2"))->text(QAccessible::Name), QStringLiteral("伝言"));
    QCOMPARE(accessible(control(memo, "Label1"))->text(QAccessible::Name), QStringLiteral("鈴木 殿"));
    QCOMPARE(accessible(control(memo, "Label9"))->text(QAccessible::Name), QStringLiteral("取次者 山田"));
    QAccessibleInterface *remove = accessible(control(memo, "Command4"));
    QCOMPARE(remove->role(), QAccessible::Button);
    QCOMPARE(remove->text(QAccessible::Name), QStringLiteral("削除"));
    QVERIFY(!remove->text(QAccessible::Description).isEmpty());
}

KZTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
