#pragma once
// Twips (1/1440 inch), the unit of every position and size the board computes, and their
// conversion to the screen's pixels (15 twips per pixel at 96 dpi). The only place that knows
// how many pixels a twip is.

#include <QPoint>
#include <QRect>
#include <QRectF>

class QWidget;

namespace ui {

// Twips per pixel of the primary screen, from its logical DPI, on each axis.
double twipsPerPixelX();
double twipsPerPixelY();

// Twips to pixels, to the nearest whole pixel (a half to the even neighbour), and back.
int pixelsX(double twips);
int pixelsY(double twips);
double twipsX(double pixels);
double twipsY(double pixels);

// A control's place and size in twips, relative to its window's client area (or its frame).
void placeTwips(QWidget *w, double left, double top, double width, double height);
void placeTwips(QWidget *w, const QRectF &twips);
QRectF geometryTwips(const QWidget *w);

// A window's outer rectangle (frame, title bar and menu bar included) in screen twips, and
// moving/sizing it by that rectangle.
QRectF outerTwips(const QWidget *window);
void moveOuterTwips(QWidget *window, double left, double top);
void resizeOuterTwips(QWidget *window, double width, double height);

} // namespace ui
