/*
 * Builds the message-source palette: one label per source name in the board state, placed on a
 * grid sized from the board's usable cell size. The palette sits against the memo window's right
 * edge and follows it. The board's refresh is off while the palette is loaded and turned back on
 * in onUnload. A mouse press drags a source onto the memo's caller box. Keys go to key(): Esc
 * closes the palette, the arrows, Home and End move a mark between sources, and Enter hands the
 * marked source to the memo window.
 */
#include "memos/Form9.h"

#include "board/BoardState.h"
#include "board/LayoutSettings.h"
#include "geometry/SourcePaletteGeometry.h"
#include "memos/Form7.h"
#include "ui/BoardLink.h"
#include "ui/Controls.h"
#include "ui/Events.h"
#include "ui/FocusFrame.h"
#include "ui/LongText.h"
#include "ui/ManualDrag.h"
#include "ui/Placement.h"
#include "ui/MessageBox.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

using namespace kz::geometry; // sources::, the palette's layout in twips

Form9::Form9()
{
    const kz::BoardState &s = kz::boardState();
    setObjectName(QStringLiteral("Form9"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(ui::applicationTitle());
    ui::setBackColor(this, Qt::black);

    // Index 0 gets the look of the sources here and is then hidden. The loop below shows each
    // label it loads, index 0 included.
    Label1 = std::make_unique<ui::LabelArray>(this, QStringLiteral("Label1"));
    QLabel *design = (*Label1)[0];
    design->setTextFormat(Qt::PlainText);
    ui::setSingleBorder(design, true);
    ui::setBackColor(design, ui::rgb(192, 192, 255));
    ui::setForeColor(design, Qt::black);
    design->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = QApplication::font();
    font.setPointSizeF(10);
    design->setFont(font);
    ui::showLongTextCut(design);
    design->hide();
    // Any mouse button on a source starts dragging it.
    Label1->onMousePress([this](int index, Qt::MouseButton) {
        kz::boardState().selectedIndex = qint16(index);
        if (QLabel *label = (*Label1)[index]) ui::beginDrag(label);
    });

    ui::boardLink().switchRefresh(false);

    // Clamped so that a stored count out of range never reads past sourceNames. For example, a
    // count of -3 gives no labels and a window sized for zero sources.
    const int count = std::clamp<int>(s.sourceCount, 0, kz::kListCapacity);
    const sources::Layout layout{kz::usableCellWidth(s), kz::usableCellHeight(s)};
    const QSizeF size = sources::windowSize(count, layout);
    setFixedSize(ui::pixelsX(size.width()), ui::pixelsY(size.height()));
    // Against the memo window's right edge, level with its top.
    if (Form7 *memo = Form7::loaded()) ui::follow(this, memo, [memo] {
        const QRectF outer = ui::outerTwips(memo);
        return QPointF(outer.left() + outer.width(), outer.top());
    });
    for (int i = 0; i < count; ++i) {
        QLabel *label = Label1->load(i);
        label->setTextFormat(Qt::PlainText);
        label->setText(s.sourceNames[i]);
        ui::placeTwips(label, sources::sourceRect(i, layout));
        label->show();
    }
    m_count = count;
    m_mark = new ui::CursorMark(this);
    setAccessibleName(QStringLiteral("伝言元の一覧"));
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    // The filter consumes a key press only when key() returns true, so any other key goes on to
    // the widget as usual.
    ui::onEvent(this, [this](QObject *, QEvent *e) {
        return e->type() == QEvent::KeyPress && key(static_cast<QKeyEvent *>(e)->key());
    });
}

bool Form9::key(int key)
{
    Form7 *memo = Form7::loaded();
    // With a memo window loaded, its closeSourcePalette unloads this palette and gives the focus
    // back to its list button. Without one, the palette just closes.
    if (key == Qt::Key_Escape) {
        if (memo)
            memo->closeSourcePalette();
        else
            close();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter is taken even with no source marked (m_chosen below 0) or with no memo window, so
        // it never reaches anything else.
        if (memo && m_chosen >= 0 && m_chosen < m_count) {
            memo->takeSource((*Label1)[m_chosen]);
            memo->open();
        }
        return true;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down
        && key != Qt::Key_Home && key != Qt::Key_End)
        return false;
    QList<QRect> places;
    for (int i = 0; i < m_count; ++i) places.append((*Label1)[i]->geometry());
    // The first arrow press marks source 0 whatever the key. With no sources, next is -1 and the
    // key is passed on. After that, stepTo picks the neighbour of the marked place in the key's
    // direction.
    const int next = m_chosen < 0 ? (places.isEmpty() ? -1 : 0) : ui::stepTo(places, m_chosen, key);
    if (next < 0) return false;
    m_chosen = next;
    m_mark->mark(places[next]);
    return true;
}

Form9::~Form9() = default;

// Runs on every unload, so the flag and the board's refresh are restored whether the palette was
// closed by Esc, by the list button or by a drop.
void Form9::onUnload()
{
    // Closed by whatever means, the palette no longer counts as open.
    kz::boardState().sourcePaletteOpen = 0;
    ui::boardLink().switchRefresh(true);
}
