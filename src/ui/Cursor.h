#pragma once
// The mouse cursor's position on the screen, in pixels, read and set. Where the platform cannot
// move the cursor, setting it does nothing.

#include <QPoint>

namespace ui {
QPoint cursorPos();
void setCursorPos(QPoint pixels);
} // namespace ui
