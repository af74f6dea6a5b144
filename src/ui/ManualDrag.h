#pragma once
// The manual drag both palettes use: a press on a label starts a drag that shows the label's drag
// cursor until the mouse button is released; the release delivers a drop, with the dragged label
// as its source, to the widget under the cursor that accepts drops; released anywhere else,
// nothing happens. Works with real input on an X server as well as with synthetic events.

#include <QCursor>
#include <QLabel>

#include <functional>

namespace ui {

// The 32 x 32 drag cursor of the palettes' labels, hot spot at the top-left corner.
QCursor dragCursor();

// Begins a manual drag of the label (call from its mouse-press handler). The cursor shown is the
// label's own drag cursor, its dynamic property "dragCursor" (a QCursor, copied to the elements
// a LabelArray loads), or dragCursor() when it has none.
void beginDrag(QLabel *source);

// True while a drag is under way.
bool dragging();

// Makes the widget a drop target: a dragged label released over it (or over a child of it)
// calls onDrop with the label. The label's value is its text.
void acceptDrops(QWidget *target, std::function<void(QLabel *source)> onDrop);

} // namespace ui
