#include "palette/Form2.h"

#include "board/BoardState.h"
#include "board/LayoutSettings.h"
#include "geometry/PaletteGeometry.h"
#include "ui/BoardLink.h"
#include "ui/Events.h"
#include "ui/Fonts.h"
#include "ui/LongText.h"
#include "ui/ManualDrag.h"
#include "ui/Placement.h"
#include "ui/Twips.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QWindow>

#include <algorithm>

using namespace kz::geometry; // palette::, the palette's layout in twips

Form2::Form2()
{
    kz::BoardState &s = kz::boardState();
    QWidget *board = ui::boardLink().window();
    // A floating window without a title bar, kept above the board by the window system. It is
    // no child of the board, so the board's controls are found without the palette's.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    if (board && board->windowHandle()) {
        winId();
        windowHandle()->setTransientParent(board->windowHandle());
    }
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("Form2"));
    ui::setBackColor(this, ui::rgb(192, 192, 192));
    auto *border = new QFrame(this);
    border->setFrameStyle(QFrame::Box | QFrame::Plain);

    m_labels = std::make_unique<ui::LabelArray>(this, QStringLiteral("Label1"));
    QLabel *zero = (*m_labels)[0];
    ui::setBackColor(zero, ui::rgb(128, 255, 128));
    ui::setForeColor(zero, Qt::black);
    ui::setSingleBorder(zero, true);
    zero->setAlignment(Qt::AlignCenter);
    ui::showLongTextCut(zero);
    zero->setProperty("dragCursor", QVariant::fromValue(ui::dragCursor()));
    zero->hide();
    m_labels->onMousePress([this](int i, Qt::MouseButton) { pressPreset(i); });

    ui::boardLink().switchRefresh(false);
    const int presets = std::clamp<int>(s.placeCount, 0, kz::kListCapacity);
    m_presets = presets;
    for (int i = 1; i < presets; ++i) m_labels->load(i);

    const palette::Layout l{kz::usablePaletteRows(s), kz::usableCellWidth(s),
                            kz::usableCellHeight(s)};
    const QSizeF size = palette::windowSize(presets, l);
    resize(ui::pixelsX(size.width()), ui::pixelsY(size.height()));
    if (presets == 0) {
        // Nothing to choose yet: the palette says how presets are made.
        auto *hint = new QLabel(QStringLiteral("行き先の候補はまだありません。\n"
                                               "「編集」メニューの「行先編集(P)」（Ctrl+P）で追加して下さい。"),
                                this);
        hint->setObjectName(QStringLiteral("EmptyHint"));
        hint->setFont(ui::font(ui::kPGothic, 9));
        hint->setMargin(ui::pixelsX(120));
        ui::setForeColor(hint, Qt::black);
        hint->adjustSize();
        resize(hint->size());
    }
    border->setGeometry(rect());
    // Right under the board, and it goes with the board when the board is moved.
    if (board) ui::follow(this, board, [] {
        const QRectF outer = ui::boardLink().outerTwips();
        return QPointF(outer.left(), outer.top() + outer.height());
    });
    const QFont font = ui::font(ui::kMincho, kz::usableFontSize(s), true);
    for (int i = 0; i < presets; ++i) {
        QLabel *label = (*m_labels)[i];
        label->setFont(font);
        label->setText(s.placeNames[std::size_t(i)]);
        const QRectF r = palette::presetRect(i, l);
        ui::placeTwips(label, r.left(), r.top(), r.width(), r.height());
        label->show();
    }
    m_mark = new ui::CursorMark(this);
    setAccessibleName(QStringLiteral("行き先の一覧"));
    // The board passes its keys on while the palette is open; a window manager that gives the
    // palette the keyboard all the same brings them here.
    setFocusPolicy(Qt::StrongFocus);
    ui::onEvent(this, [this](QObject *, QEvent *e) {
        if (e->type() != QEvent::KeyPress) return false;
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k == Qt::Key_Escape) {
            close();
            if (QWidget *shown = ui::boardLink().window()) shown->activateWindow();
        } else {
            key(k);
        }
        return true;
    });
    if (board) board->activateWindow();
}

void Form2::key(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_chosen >= 0 && m_chosen < m_presets) ui::boardLink().dropOnKeyboardCell((*m_labels)[m_chosen]);
        return;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down
        && key != Qt::Key_Home && key != Qt::Key_End)
        return;
    QList<QRect> places;
    for (int i = 0; i < m_presets; ++i) places.append((*m_labels)[i]->geometry());
    const int next = m_chosen < 0 ? (places.isEmpty() ? -1 : 0) : ui::stepTo(places, m_chosen, key);
    if (next < 0) return;
    m_chosen = next;
    m_mark->mark(places[next]);
}

Form2::~Form2() = default;

// Any press on a preset picks it and starts dragging it towards the board.
void Form2::pressPreset(int index)
{
    kz::boardState().selectedIndex = qint16(index);
    ui::beginDrag((*m_labels)[index]);
    if (QWidget *board = ui::boardLink().window()) board->activateWindow();
}

// Closing the palette, whatever closes it, restarts the board's refresh; the board no longer
// counts the palette as open.
void Form2::onUnload()
{
    kz::boardState().paletteOpen = 0;
    ui::boardLink().switchRefresh(true);
}
