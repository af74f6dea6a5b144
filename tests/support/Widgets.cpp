/*
 * Drives the real windows through Qt's test events. Controls are found by objectName, and array
 * elements by their "index" property. Text goes in as key clicks for ASCII and as input method
 * commits for everything else. enter, click and tick wait for the board's background file work, so
 * a test sees its results right away. closeBoard closes every window and flushes pending deletions
 * between tests.
 */
#include "support/Widgets.h"

#include "support/FileWork.h"

#include "ui/BoardLink.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCursor>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>

namespace kztest {

QLabel *element(QWidget *window, const QString &name, int index)
{
    // The first label with that index wins; a label lacking the property reads as 0 and so matches
    // index 0.
    for (QLabel *label : window->findChildren<QLabel *>(name))
        if (label->property("index").toInt() == index) return label;
    return nullptr;
}

QRect pixels(double left, double top, double width, double height)
{
    // Each value is converted on its own, so the rect's sides are the rounded twips, not computed
    // from the rounded corner.
    return QRect(ui::pixelsX(left), ui::pixelsY(top), ui::pixelsX(width), ui::pixelsY(height));
}

void pressAt(QWidget *w, Qt::MouseButton button)
{
    // The cursor is moved first because the board resolves presses by the cursor's position, not
    // the event's.
    QCursor::setPos(w->mapToGlobal(w->rect().center()));
    QTest::mousePress(w, button, {}, w->rect().center());
    QTest::mouseRelease(w, button, {}, w->rect().center());
}

void typeText(QWidget *w, const QString &text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).unicode() < 0x80) {
            QTest::keyClick(w, text.at(i).toLatin1());
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && text.at(j).unicode() >= 0x80) ++j;
        QInputMethodEvent commit;
        commit.setCommitString(text.mid(i, j - i));
        QApplication::sendEvent(w, &commit);
        i = j;
    }
}

void retype(QLineEdit *box, const QString &text)
{
    box->selectAll();
    // Emptied by keystrokes, not setText, so the box's edit handlers see the deletion.
    QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
}

void enter(QWidget *box)
{
    QTest::keyClick(box, Qt::Key_Return);
    // A failed wait returns from this helper only; the test is still marked failed.
    QVERIFY(fileWorkDone());
}

void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(fileWorkDone());
}

void clickRow(QListWidget *list, int row)
{
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

QStringList entries(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

void typeDestination(QWidget *board, int i, const QString &text)
{
    pressAt(element(board, QStringLiteral("Label1"), i));
    auto *edit = board->findChild<QLineEdit *>(QStringLiteral("Text1"));
    QVERIFY(edit && edit->isVisible());
    typeText(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void tick(const char *timer)
{
    QWidget *board = ui::boardLink().window();
    QVERIFY(board);
    QTimer *t = board->findChild<QTimer *>(QLatin1String(timer));
    QVERIFY(t);
    // Emitting timeout runs the connected handlers as on a real tick without changing the timer's
    // schedule.
    QMetaObject::invokeMethod(t, "timeout");
    QVERIFY(fileWorkDone());
}

void closeBoard()
{
    // The board closes first, so its own handler closes its windows before the sweep over whatever
    // top-level windows are left.
    if (QWidget *board = ui::boardLink().window()) board->close(); // its Unload handler closes its windows
    for (QWidget *w : QApplication::topLevelWidgets()) w->close();
    // Runs the deferred deletes now, so windows released with deleteLater are gone before the next
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kztest
