#pragma once
// Driving the real windows as a user does: controls found by objectName (and index, for an element
// of a control array), the mouse pressed where the cursor stands (the board resolves presses by
// the cursor's position), Japanese typed as an input method commits it, the board's timers ticked,
// and every window closed after a test.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRect>
#include <QWidget>

namespace kztest {

// The control of a window by its objectName; null when the window has none (or is null itself).
template <class T = QWidget>
T *control(QWidget *window, const char *name)
{
    return window ? window->findChild<T *>(QLatin1String(name)) : nullptr;
}

// Element i of a control array of a window, found by objectName and index as a user sees it.
QLabel *element(QWidget *window, const QString &name, int index);

// A control's place in pixels, from twips.
QRect pixels(double left, double top, double width, double height);

// Places the mouse cursor on the widget's centre and presses and releases the button there.
void pressAt(QWidget *w, Qt::MouseButton button = Qt::LeftButton);

// Types text into a widget: ASCII as key clicks, every run of other characters committed as an
// input method commits Japanese text.
void typeText(QWidget *w, const QString &text);
// Empties the box and types the text.
void retype(QLineEdit *box, const QString &text);
// Enter, or a click, and the save it may start in the background ended.
void enter(QWidget *box);
void click(QPushButton *button);

void clickRow(QListWidget *list, int row);
QStringList entries(const QListWidget *list);

// Types a destination for cell i of the board as a user does: a press on the name, the text typed
// into the box that opens, Enter. The save it starts runs in the background.
void typeDestination(QWidget *board, int i, const QString &text);

// One tick of a timer of the board (Timer1, the refresh, by default): its handler runs as when the
// timer fires, and what it reads in the background is shown.
void tick(const char *timer = "Timer1");

// Closes the board and every window it opened, and lets deleted windows go.
void closeBoard();

} // namespace kztest
