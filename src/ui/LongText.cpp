#include "ui/LongText.h"

#include "ui/Events.h"
#include "ui/PixelFrame.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace ui {

namespace {

QRect textRect(const QLabel *label)
{
    const int m = label->margin() + (label->frameStyle() == QFrame::NoFrame ? 0 : 1);
    return label->contentsRect().adjusted(m, 0, -m, 0);
}

// Paints a label whose text does not fit: its frame as QFrame would, and the text cut at its end,
// aligned to the left edge so that its beginning shows; keeps the tooltip on the whole text.
bool paintCut(QLabel *label)
{
    const bool cut = textCut(label);
    const QString tip = cut ? label->text() : QString();
    if (label->toolTip() != tip) label->setToolTip(tip);
    if (!cut) return false;

    QPainter p(label);
    if (label->frameStyle() != QFrame::NoFrame)
        drawPixelFrame(p, label->rect(), std::max(1, int(label->devicePixelRatioF())),
                       label->palette().color(label->foregroundRole()));
    const QRect r = textRect(label);
    const QString shown = label->fontMetrics().elidedText(label->text(), Qt::ElideRight, r.width());
    p.setFont(label->font());
    p.setPen(label->palette().color(label->foregroundRole()));
    const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
    p.drawText(r, Qt::AlignLeft | (vertical ? vertical : Qt::AlignVCenter), shown);
    return true;
}

} // namespace

const char *const kCutFilter = "ui::CutFilter";

void showLongTextCut(QLabel *label)
{
    if (showsLongTextCut(label)) return;
    QObject *filter = onEvent(label, [label](QObject *, QEvent *event) {
        return event->type() == QEvent::Paint && paintCut(label);
    });
    filter->setObjectName(QLatin1String(kCutFilter));
}

bool showsLongTextCut(const QLabel *label)
{
    return label->findChild<QObject *>(QLatin1String(kCutFilter), Qt::FindDirectChildrenOnly);
}

bool textCut(const QLabel *label)
{
    if (label->text().isEmpty() || label->wordWrap()) return false;
    return label->fontMetrics().horizontalAdvance(label->text()) > textRect(label).width();
}

} // namespace ui
