#pragma once
// Modal message boxes. Timers and other events go on being handled while one is open.

#include <QString>

class QWidget;

namespace ui {

inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

enum class Buttons { Ok, OkCancel };
enum class Icon { None, Information, Warning, Critical };

// Shows a modal box centred over the window (the active window when none is given); returns kOk
// or kCancel. The title defaults to the application title 風見盤.
int messageBox(const QString &text, Buttons buttons = Buttons::Ok, const QString &title = QString(),
               Icon icon = Icon::None, QWidget *parent = nullptr);

// A warning box over the window (or on its own): what failed, and on the next line why.
void showFailure(const QString &what, const QString &why, QWidget *parent = nullptr);

// The application title, "風見盤".
QString applicationTitle();

} // namespace ui
