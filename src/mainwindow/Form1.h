#pragma once
// Form1 — the board window: the grid of names and destinations, its refresh every 3 seconds and
// caption alternation every second, its menus, and the clicks and keys on the board. The other
// windows reach it through the link it registers (ui/BoardLink.h).

#include "ui/Forms.h"

#include <QMainWindow>

#include <memory>

class QLabel;

class Form1 : public ui::Form<Form1, QMainWindow> {
    Q_OBJECT
public:
    Form1(); // Load: the start-up sequence
    ~Form1() override;

    // Timer1, the refresh. Other windows switch it off while they are open.
    void setRefreshEnabled(bool on);
    bool refreshEnabled() const;

    // Every name label of the board yellow again (memo mode ended).
    void paintNamesYellow();
    // A preset chosen by keys: as if dropped on the cell under the keyboard cursor.
    void dropOnKeyboardCell(QLabel *source);
    // Prints one line of text on the window at its text position (in its font and fore colour).
    void printLine(const QString &text);

    // The board window's outer rectangle in screen twips (Left, Top, Width, Height).
    QRectF outerTwips() const;

    // The names editor's restart: unload the board and load it again at the given outer left/top
    // (twips), which rebuilds the cells for the new list.
    static void restartAt(double leftTwips, double topTwips);

    // The memo button while memos are unread: the next unread memo after the one shown last, in
    // the memo window; past the last one, the bell character on the board and a beep.
    static void readNextMemo();
    // m25: after confirmation, every memo of the user's file unread again.
    static void restoreAllMemos();
    // m23: after confirmation, the user's memo file deleted.
    static void deleteAllMemos();

protected:
    void onUnload() override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The rest of the window (controls, handlers) is private to the board window.
private:
    // Lays the board out from BoardState (sizes the window, places labels and buttons).
    void layoutBoard();
    // Closes the destination edit box without storing.
    void cancelEdit();

    // A dragged label (a destination preset or a message source) dropped on a destination label:
    // the cell under the cursor takes its text as the person's destination.
    void dropOnDestination(QLabel *source);
    void dropOnCell(int k, QLabel *source);

    // Whether the mouse cursor lies within the window's outer rectangle (edges inside), and the
    // index of the cell under it. The index is not limited to the board: check it with hasCell
    // before it addresses a person.
    bool cursorInWindow() const;
    int cellAtCursor() const;
    // Whether the index names a person shown on the board (0 to personCount - 1, with its cell).
    bool hasCell(int index) const;

    struct Impl;
    std::unique_ptr<Impl> d;
};
