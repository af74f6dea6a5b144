#pragma once
// The board window as the other windows see it: what they may ask of it. Each call does nothing
// (or answers nothing) while the board window is not loaded, except showBoard, which loads it.

#include <QRectF>

class QLabel;
class QString;
class QWidget;

// Switches the board's refresh on or off: the palettes, the memo window and the data folder
// dialog hold it off while they are open.
void switchRefresh(bool on);

// The loaded board window, for a window that stands by it (kept above it, following it); nullptr
// when it is not loaded.
QWidget *boardWindow();

// The board window's outer rectangle in screen twips (Left, Top, Width, Height); an empty
// rectangle at the screen's origin when it is not loaded.
QRectF boardOuterTwips();

// Brings the board window to the front, or loads it anew when it was unloaded.
void showBoard();

// Unloads the board window and loads it again where it stands (the names editor's write), which
// builds the cells for the new list of persons.
void restartBoard();

// A destination preset chosen by keys in the palette becomes the destination of the cell under
// the board's keyboard cursor, as a drop on that cell does.
void dropOnKeyboardCell(QLabel *source);

// Memo mode ends: every name on the board yellow again.
void endMemoMode();

// Prints one line on the board window at its text position.
void printOnBoard(const QString &line);
