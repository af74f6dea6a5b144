/*
 * Draws an outline as four filled strips in device pixels: the logical rectangle's edges are
 * scaled by the painter device's pixel ratio, and the painter's transform is reset to device
 * scale, so every strip lands on whole pixels.
 */
#include "ui/PixelFrame.h"

#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace ui {

void drawPixelFrame(QPainter &painter, const QRect &rect, int width, const QColor &colour, int inset)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The rectangle's edges in device pixels, each rounded on its own as the window system
    // rounds the widget's own edges.
    const int left = int(std::lround(rect.left() * ratio)) + inset;
    const int top = int(std::lround(rect.top() * ratio)) + inset;
    const int right = int(std::lround((rect.right() + 1) * ratio)) - inset;
    const int bottom = int(std::lround((rect.bottom() + 1) * ratio)) - inset;
    // The width is capped at half the shorter side, so opposite strips never overlap. For example,
    // at ratio 1.25 a rect spanning 0 to 9 gives edges 0 and lround(12.5) = 13, which caps the
    // width at 6.
    const int w = std::max(0, std::min({width, (right - left) / 2, (bottom - top) / 2}));
    if (w == 0) return;
    painter.save();
    painter.resetTransform();
    painter.scale(1 / ratio, 1 / ratio);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(left, top, right - left, w), colour);
    painter.fillRect(QRect(left, bottom - w, right - left, w), colour);
    painter.fillRect(QRect(left, top + w, w, bottom - top - 2 * w), colour);
    painter.fillRect(QRect(right - w, top + w, w, bottom - top - 2 * w), colour);
    painter.restore();
}

} // namespace ui
