#pragma once
// BoardLink — what the other windows (the palettes, the memo window, the dialogs and editors) may
// ask of the board window. The board registers its link when it first loads; the windows call it
// through ui::boardLink() and never name the board's class, so the board's code can use theirs
// and never the other way round. Before a board registers (a window tested on its own), the link
// answers nothing and does nothing.

#include <QRectF>

class QLabel;
class QWidget;

namespace ui {

class BoardLink {
public:
    virtual ~BoardLink() = default;

    // Switches the board's refresh on or off: the palettes, the memo window and the data folder
    // dialog hold it off while they are open. Nothing while the board is not loaded.
    virtual void switchRefresh(bool on) = 0;

    // The loaded board window, for a window that stands by it (kept above it, following it);
    // nullptr when it is not loaded.
    virtual QWidget *window() const = 0;

    // The board window's outer rectangle in screen twips (Left, Top, Width, Height); an empty
    // rectangle at the screen's origin when it is not loaded.
    virtual QRectF outerTwips() const = 0;

    // Brings the board window to the front, or loads it anew when it was unloaded.
    virtual void show() = 0;

    // Unloads the board window and loads it again where it stands (the names editor's write),
    // which builds the cells for the new list of persons.
    virtual void restart() = 0;

    // A destination preset chosen by keys in the palette becomes the destination of the cell
    // under the board's keyboard cursor, as a drop on that cell does.
    virtual void dropOnKeyboardCell(QLabel *source) = 0;
};

// The board's link, kept for the rest of the process (the board registers it once).
void setBoardLink(BoardLink *link);

// The registered link, or one that answers nothing and does nothing.
BoardLink &boardLink();

} // namespace ui
