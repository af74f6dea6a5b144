#pragma once
// What a screen reader hears of the windows beyond each widget's own name and description: the
// role a window plays (the memo pad is a dialog), and which part of a control stands under its
// keyboard cursor (the board's grid names the cell of its cursor as its focused child).

#include <QAccessible>

class QWidget;

namespace ui {

// The widget is told to assistive tools as having this role.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// The widget's focused part is `child` from now on; a tool listening is told that the focus moved
// to it when the widget has the focus.
void setAccessibleFocus(QWidget *widget, QWidget *child);

} // namespace ui
