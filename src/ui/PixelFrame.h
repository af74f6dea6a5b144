#pragma once
// Outlines drawn on whole device pixels: at 125 % or 150 % a one-pixel line drawn in the widget's
// own pixels lands between two device pixels and shows doubled or blurred. These take the
// widget's rectangle to device pixels first, so every edge is a whole number of device pixels wide.

#include <QColor>
#include <QRect>

class QPainter;
class QWidget;

namespace ui {

// An outline `width` device pixels wide, drawn inside `rect` (the widget's pixels) of the widget
// the painter paints on.
void drawPixelFrame(QPainter &painter, const QWidget *widget, const QRect &rect, int width,
                    const QColor &colour);

} // namespace ui
