#pragma once
// Reacting to the events of a widget that is not ours to subclass: a function sees them first.
// The one way the windows take a key, a press or a paint of a control before the control does.

#include <functional>

class QEvent;
class QObject;
class QWidget;

namespace ui {

// `handler` sees every event sent to `watched` before `watched` does, and returns true to keep
// the event from it. The filter belongs to `watched` and goes with it; it is returned so that it
// can be named (to be found again) or deleted (to stop).
QObject *onEvent(QObject *watched, std::function<bool(QObject *watched, QEvent *event)> handler);

// Esc pressed anywhere in the window that no control of it took (a box, a button) calls the
// handler: the window's back or cancel button.
void onEscape(QWidget *window, std::function<void()> handler);

// Enter or the keypad's Enter in the widget calls the handler and goes no further: the widget
// never sees it (a text box breaks no line) and no shortcut of its window takes it.
void onEnter(QWidget *widget, std::function<void()> handler);

// Runs `work` once the process's first window has been painted and shown on the screen (at the
// latest kFirstPaintWaitMs after the first call, should no window be painted), so that the start
// shows the board without waiting for what it does not need to show it. Once that moment has
// passed, `work` runs at once. Nothing runs once `context` is gone.
inline constexpr int kFirstPaintWaitMs = 1000;
void afterFirstPaint(QObject *context, std::function<void()> work);

} // namespace ui
