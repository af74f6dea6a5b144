#include "ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kTwipsPerInch = 1440.0;

double logicalDpi(bool horizontal)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return 96.0;
    const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0 ? dpi : 96.0;
}

int toPixels(double twips, double perPixel)
{
    // The nearest whole pixel, a half to the even neighbour; far-out values stay in int range.
    const double px = std::nearbyint(twips / perPixel);
    if (!std::isfinite(px)) return 0;
    return int(std::clamp(px, -1.0e9, 1.0e9));
}

} // namespace

double twipsPerPixelX() { return kTwipsPerInch / logicalDpi(true); }
double twipsPerPixelY() { return kTwipsPerInch / logicalDpi(false); }

int pixelsX(double twips) { return toPixels(twips, twipsPerPixelX()); }
int pixelsY(double twips) { return toPixels(twips, twipsPerPixelY()); }
double twipsX(double pixels) { return pixels * twipsPerPixelX(); }
double twipsY(double pixels) { return pixels * twipsPerPixelY(); }

void placeTwips(QWidget *w, double left, double top, double width, double height)
{
    // Edges are converted, not sizes, so controls that touch in twips touch on the screen.
    const int x0 = pixelsX(left), y0 = pixelsY(top);
    const int x1 = pixelsX(left + std::max(0.0, width));
    const int y1 = pixelsY(top + std::max(0.0, height));
    w->setGeometry(x0, y0, x1 - x0, y1 - y0);
}

void placeTwips(QWidget *w, const QRectF &twips)
{
    placeTwips(w, twips.x(), twips.y(), twips.width(), twips.height());
}

QRectF geometryTwips(const QWidget *w)
{
    const QRect g = w->geometry();
    return {twipsX(g.x()), twipsY(g.y()), twipsX(g.width()), twipsY(g.height())};
}

QRectF outerTwips(const QWidget *window)
{
    const QRect g = window->frameGeometry();
    return {twipsX(g.x()), twipsY(g.y()), twipsX(g.width()), twipsY(g.height())};
}

void moveOuterTwips(QWidget *window, double left, double top)
{
    window->move(pixelsX(left), pixelsY(top));
}

void resizeOuterTwips(QWidget *window, double width, double height)
{
    // The frame the window system adds is taken off, so the outer rectangle gets the size.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    window->resize(std::max(0, pixelsX(width) - frame.width()),
                   std::max(0, pixelsY(height) - frame.height()));
}

} // namespace ui
