#include "ui/Cursor.h"

#include <QCursor>

namespace ui {

QPoint cursorPos() { return QCursor::pos(); }

// Platforms that cannot warp the pointer (Wayland, for one) ignore the request.
void setCursorPos(QPoint pixels) { QCursor::setPos(pixels); }

} // namespace ui
