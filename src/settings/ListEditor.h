#pragma once
// ListEditor — the one design of the three list editors (names Form3, destinations Form5,
// message sources Form8): a copy of the list in a list box, changed, added to and shortened there,
// and copied into the board's record and saved only by the write button. What differs between the
// editors is told by a ListEditorKind.

#include "board/BoardState.h"
#include "board/DeskPaths.h"
#include "board/FileResult.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace settings {

// Where an editor's controls lie, in twips.
struct ListEditorGeometry {
    QRectF title; // Label3
    QRectF list;  // List1
    QRectF box;   // Text1 (change) and Text2 (add), one above the other
    QPointF change, add, remove, back, write; // Command2, Command3, Command4, Command1, Command5
};

// The list as an editor opened it, and for each entry it saves, the row that entry had then
// (-1 for an entry added in the editor).
struct OpenedList {
    QStringList entries;
    QStringList places; // names editor: each person's destination
    QList<int> rows;
};

struct ListEditorKind {
    QString title;
    ListEditorGeometry at;
    QSizeF windowSize;         // outer size set on opening, twips
    bool sizable = false;      // a sizable frame with minimise and maximise buttons
    bool focusOnList = false;  // on opening; otherwise the back button has the focus
    bool addHidesWrite = true; // "追加" hides the write button

    // The list in the board's record.
    qint16 kz::BoardState::*count = nullptr;
    kz::TextList kz::BoardState::*entries = nullptr;
    // The names editor keeps each person's destination beside the name (hidden List2); a new
    // person gets the destination " ".
    kz::TextList kz::BoardState::*places = nullptr;

    int writeLimit = kz::kListCapacity; // the most entries the write copies and saves
    // Saves the list from the board's record; given the list as the editor opened it and where
    // each saved entry stood in it, so that a save of the shared person.dat keeps what other desks
    // changed meanwhile and what the editor did not touch.
    // The save runs on the desk's file queue over a copy of the record.
    std::function<kz::FileResult(const kz::BoardState &s, const kz::DeskPaths &desk, const OpenedList &opened)> save;
    bool restartsBoard = false; // after the write: restart the board window at its place (else show it)
    bool backShowsBoard = true;
    // Why a typed entry cannot be stored, or an empty text.
    std::function<QString(const QString &)> refusal;
};

class ListEditor : public QWidget {
    Q_OBJECT
public:
    explicit ListEditor(QWidget *parent = nullptr);

protected:
    // The Load of an editor: builds the window for its kind and fills the list box.
    void setUp(const ListEditorKind &kind);
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Command2_Click(); // 変更
    void Text1_Enter();
    void Command3_Click(); // 追加
    void Text2_Enter();
    void Command4_Click(); // 削除
    void Command5_Click(); // 書き込み
    void written();        // after a write that was stored: the board window again
    void Command1_Click(); // 戻る

    int selectedRow() const;
    void select(int row);
    void selectNone();
    // The typed text in its stored form, or nothing when it is refused (the user has been told).
    std::optional<QString> entryFrom(QLineEdit *box);
    void committed();
    // A sizable editor gives the room it gains to the list: what stands beside its lower part or
    // below it moves down, what stands right of it moves right, the boxes under it widen with it.
    void useSize();
    QSize m_designSize;                  // the window's size as it first showed
    QList<std::pair<QWidget *, QRect>> m_designed; // each control's place then

    ListEditorKind m_kind;
    OpenedList m_opened;
    bool m_changed = false; // a change, add or delete has been committed since opening

    QLabel *Label3 = nullptr;
    QListWidget *List1 = nullptr;
    QListWidget *List2 = nullptr; // names editor only
    QLineEdit *Text1 = nullptr;
    QLineEdit *Text2 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *Command5 = nullptr;
};

} // namespace settings
