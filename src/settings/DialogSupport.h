#pragma once
// The look and the keyboard the settings dialogs and list editors share: the navy window with
// the board's caption opened at the board window's corner, the light yellow title label, and
// buttons that Enter presses.

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace settings {

// Caption "行き先案内板 ［ 風見盤 ］", navy background, the dialogs' default font; a fixed single
// border without minimise and maximise buttons, or a sizable frame with them.
void setUpDialog(QWidget *window, bool sizable);

// Moves the window to the board window's left and top (the screen's corner when the board is not
// loaded) and gives it the outer size, in twips. A fixed-border window keeps that size.
void openAtBoard(QWidget *window, double widthTwips, double heightTwips, bool sizable);

// The light yellow title label: single border, centred "ＭＳ 明朝" bold text.
QLabel *titleLabel(QWidget *parent, const QString &objectName, const QString &caption, double points);

// A label, text box or button with its objectName, placed in twips.
QLabel *label(QWidget *parent, const QString &objectName, const QString &caption);
QLineEdit *textBox(QWidget *parent, const QString &objectName);
QPushButton *button(QWidget *parent, const QString &objectName, const QString &caption);

// Shows the message box of a refused entry or a failed save, over the window.
void tellUser(QWidget *window, const QString &text);

} // namespace settings
