#pragma once
// The focus frame every window shows around the control that has the keyboard's focus: a white
// line outside a black one, so that it shows on the navy dialogs, the orange memo pad, the black
// board and a light button alike.

class QWidget;

namespace ui {

// Follows the application's focus from now on. Once is enough; a second call does nothing.
void installFocusFrame();

// A control that shows its focus its own way (the board's grid with its keyboard cursor) gets no
// frame.
void drawsOwnFocus(QWidget *widget);

// The control the frame stands around now, or null.
QWidget *focusFramed();

} // namespace ui

#include <QList>
#include <QRect>
#include <QWidget>

namespace ui {

// A keyboard cursor's mark: a thick red frame edged in white around a place of its parent (a cell
// of the board, a preset of a palette), over the controls there, letting the mouse through.
class CursorMark : public QWidget {
public:
    explicit CursorMark(QWidget *parent);
    // Marks the place (the parent's pixels), or hides the mark for an empty one.
    void mark(const QRect &place);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Where an arrow key, Home or End moves a keyboard cursor among elements at these places: Home
// the first, End the last, Left and Right the nearest element that way in the same row, Up and
// Down the nearest row that way and in it the element nearest the column; `from` itself when none
// lies that way, or -1 for other keys.
int stepTo(const QList<QRect> &places, int from, int key);

} // namespace ui
