#pragma once
// Outlines drawn on whole device pixels: at 125 % or 150 % a one-pixel line drawn in the widget's
// own pixels lands between two device pixels and shows doubled or blurred. These take the
// widget's rectangle to device pixels first, so every edge is a whole number of device pixels wide.

#include <QColor>
#include <QRect>

class QPainter;

namespace ui {

// An outline `width` device pixels wide, drawn `inset` device pixels inside `rect` (in the logical
// pixels of the device the painter paints on: a widget, or an image with a device pixel ratio).
void drawPixelFrame(QPainter &painter, const QRect &rect, int width, const QColor &colour, int inset = 0);

} // namespace ui
