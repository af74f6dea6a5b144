#pragma once
// A command button in its designed colour. Styles shade a button's face (Fusion with a gradient,
// Windows' native styles ignore the colour altogether), so this one paints its face flat in the
// designed colour itself, under any style, and still looks and acts like a button: a raised
// edge, sunk while pressed, and a dotted frame round the caption while it has the focus.

#include <QColor>
#include <QPushButton>

namespace ui {

class ColourButton : public QPushButton {
public:
    ColourButton(const QString &caption, const QColor &face, QWidget *parent = nullptr);
    QColor face() const { return m_face; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_face;
};

} // namespace ui
