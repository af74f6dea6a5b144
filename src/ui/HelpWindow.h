#pragma once
// The in-program help: a short Japanese guide to the board in a window of its own.

class QWidget;

namespace ui {
void showHelp(QWidget *parent = nullptr);
} // namespace ui
