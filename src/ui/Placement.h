#pragma once
// Where a window stands on the screen, under any window manager. A window whose place is fixed
// (the board at the screen's corner, the dialogs at the board's corner, the palettes under or
// beside their window) is put there by its outer frame before it is mapped, and put there again
// once the window manager has framed and placed it, since a window manager may place a new window
// where it likes. Windows that belong to another one follow it when it moves, and a window that
// would fall off the screen is moved onto it so its controls can be reached.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace ui {

// The outer top-left corner, in screen pixels, that keeps a window of this outer size within the
// available area of the screen that holds the point (or the primary screen). A window larger than
// the screen keeps its top-left corner on it.
QPoint keptOnScreen(QPoint outerTopLeft, QSize outerSize);

// Puts the window's outer frame's top-left corner at the point (screen twips), now and again once
// the window manager has placed the window. `placed` runs once, when the window stands there (or
// when the window manager would not let it within a couple of seconds).
void placeOuter(QWidget *window, QPointF outerTwips, std::function<void()> placed = {});

// Whether the window still waits for the window manager to leave it in its place.
bool placing(const QWidget *window);

// Makes `follower` stand where `where` says (screen twips, its outer top-left corner), kept on
// the screen: now, and every time `leader` moves or changes its size, for as long as both exist.
void follow(QWidget *follower, QWidget *leader, std::function<QPointF()> where);

} // namespace ui
