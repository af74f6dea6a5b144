/*
 * Paints a push button flat in its face colour. It draws two nested one-pixel rings in shades of
 * that colour, raised normally and sunk while the button is down or checked. The caption is drawn
 * inside them, with a dotted frame while the button has the focus.
 */
#include "ui/ColourButton.h"

#include "ui/Controls.h"

#include <QPainter>

namespace ui {

ColourButton::ColourButton(const QString &caption, const QColor &face, QWidget *parent)
    : QPushButton(caption, parent), m_face(face)
{
    setBackColor(this, face);
}

void ColourButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    const bool down = isDown() || isChecked();
    p.fillRect(r, m_face);

    // A two-pixel edge in the face's own lighter and darker shades: raised, or sunk while down.
    const QColor light = m_face.lighter(150), dark = m_face.darker(170);
    // When down, each ring's top-left and bottom-right colours trade places, so the light edge
    // moves to the bottom-right.
    const QColor outer = down ? Qt::black : light, shade = down ? light : Qt::black;
    const QColor inner = down ? dark : m_face.lighter(120), innerShade = down ? m_face : dark;
    auto edge = [&p](QRect e, const QColor &topLeft, const QColor &bottomRight) {
        p.setPen(topLeft);
        p.drawLine(e.topLeft(), e.topRight());
        p.drawLine(e.topLeft(), e.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(e.bottomLeft(), e.bottomRight());
        p.drawLine(e.topRight(), e.bottomRight());
    };
    edge(r.adjusted(0, 0, -1, -1), outer, shade);
    edge(r.adjusted(1, 1, -2, -2), inner, innerShade);

    // The caption keeps three pixels clear of the two rings and shifts one pixel right and down
    // while pressed.
    const QRect text = r.adjusted(3, 3, -3, -3).translated(down ? 1 : 0, down ? 1 : 0);
    // A disabled caption takes the face's dark shade, not the palette's text colour.
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : dark);
    p.setFont(font());
    p.drawText(text, Qt::AlignCenter | Qt::TextShowMnemonic, this->text());
    if (hasFocus()) {
        QPen dots(palette().color(QPalette::ButtonText), 1, Qt::DotLine);
        p.setPen(dots);
        p.setBrush(Qt::NoBrush);
        p.drawRect(text.adjusted(0, 0, -1, -1));
    }
}

} // namespace ui
