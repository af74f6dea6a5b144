/*
 * Draws a focus ring around whichever control has the keyboard focus, plus a keyboard-cursor mark,
 * and picks the next place for arrow keys. installFocusFrame hooks the application's focusChanged
 * to moveTo. moveTo deletes the single current FocusFrame and builds a new one around the newly
 * focused control. A FocusFrame is a sibling of its control and is masked down to a ring; it
 * filters the control's move, size, show and z-order events so it can follow. CursorMark draws a
 * similar ring where a caller asks, and stepTo works out which index an arrow key, Home or End
 * reaches.
 */
#include "ui/FocusFrame.h"

#include "ui/PixelFrame.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace ui {

namespace {

// The dynamic property name that drawsOwnFocus sets to true.
const char *const kOwnFocus = "ui::drawsOwnFocus";
constexpr int kReach = 3; // pixels the frame stands outside the control

class FocusFrame : public QWidget {
public:
    // As a child of the control's parent, the frame can reach past the control's own edges; it
    // deletes itself once the control is destroyed.
    explicit FocusFrame(QWidget *target)
        : QWidget(target->parentWidget())
        , m_target(target)
    {
        setObjectName(QStringLiteral("FocusFrame"));
        // Mouse events pass through the ring to whatever lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        target->installEventFilter(this);
        connect(target, &QObject::destroyed, this, &QObject::deleteLater);
        follow();
        show();
    }
    QWidget *target() const { return m_target; }

protected:
    // Returns false, so the control still gets every event it would have got.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        // A z-order change may have put the control over the frame, and follow() raises the frame
        // again.
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        // Only the ring around the control is painted; the control shows through inside.
        QPainter p(this);
        drawPixelFrame(p, rect(), 2, Qt::white);
        drawPixelFrame(p, rect(), 1, Qt::black, 2);
    }

private:
    void follow()
    {
        if (!m_target) return;
        // With kReach 3, a control at (10,10) sized 100×20 gets a frame at (7,7) sized 106×26.
        setGeometry(m_target->geometry().adjusted(-kReach, -kReach, kReach, kReach));
        setVisible(m_target->isVisible());
        // The mask keeps only the 3-pixel band, so the frame never covers the control inside it.
        setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(kReach, kReach, -kReach, -kReach))));
        raise();
    }
    QPointer<QWidget> m_target;
};

// One frame for the whole application; QPointer turns null once the frame is deleted.
QPointer<FocusFrame> current;

bool framed(const QWidget *w)
{
    // A window, or a widget with no parent, has no parent to put a sibling frame in.
    return w && w->parentWidget() && !w->isWindow() && !w->property(kOwnFocus).toBool();
}

void moveTo(QWidget *now)
{
    // The same target keeps its frame; deleting a null pointer does nothing.
    if (current && current->target() == now) return;
    delete current.data();
    if (framed(now)) current = new FocusFrame(now);
}

} // namespace

void installFocusFrame()
{
    static bool installed = false;
    // Before a QApplication exists, installed stays false, so a later call can still install.
    if (installed || !qApp) return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) { moveTo(now); });
    // A control that already had the focus before this call gets its frame at once.
    moveTo(QApplication::focusWidget());
}

void drawsOwnFocus(QWidget *widget) { widget->setProperty(kOwnFocus, true); }

QWidget *focusFramed() { return current ? current->target() : nullptr; }

} // namespace ui

namespace ui {

namespace {
constexpr int kMarkWidth = 3; // device pixels of red inside one of white
}

CursorMark::CursorMark(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CursorMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void CursorMark::mark(const QRect &place)
{
    if (place.isEmpty()) {
        hide();
        return;
    }
    setGeometry(place);
    const int inner = kMarkWidth + 2;
    // The mask keeps a band of kMarkWidth + 2 = 5 pixels along the edge, so the marked place shows
    // through inside.
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(inner, inner, -inner, -inner))));
    show();
    raise();
    // The geometry may be unchanged, so a repaint is asked for explicitly.
    update();
}

void CursorMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawPixelFrame(p, rect(), 1, Qt::white);
    drawPixelFrame(p, rect(), kMarkWidth, QColor(255, 0, 0), 1);
}

int stepTo(const QList<QRect> &places, int from, int key)
{
    if (places.isEmpty()) return -1;
    // Home and End are checked before from, so they work even when from is out of range.
    if (key == Qt::Key_Home) return 0;
    if (key == Qt::Key_End) return int(places.size()) - 1;
    if (from < 0 || from >= places.size()) return 0;
    const QPoint at = places[from].center();
    int best = from;
    long long bestAhead = 0, bestSide = 0;
    for (int i = 0; i < places.size(); ++i) {
        const QPoint c = places[i].center();
        long long ahead = 0, side = 0; // distance the key's way, and to the side of it
        switch (key) {
        case Qt::Key_Left: ahead = at.x() - c.x(); side = c.y() - at.y(); break;
        case Qt::Key_Right: ahead = c.x() - at.x(); side = c.y() - at.y(); break;
        case Qt::Key_Up: ahead = at.y() - c.y(); side = c.x() - at.x(); break;
        case Qt::Key_Down: ahead = c.y() - at.y(); side = c.x() - at.x(); break;
        default: return -1;
        }
        // Only places strictly that way count, so from itself is never chosen, and from is
        // returned when nothing lies that way.
        if (ahead <= 0) continue;
        side = side < 0 ? -side : side;
        // Left and right keep to the row; up and down go to the nearest row. Then the nearest
        // place that way, and of those the one nearest in line.
        const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
        // Left and Right keep a place only if its centre is within half of from's height: with a
        // height of 20, a centre 9 pixels lower stays (18 < 20) and one 10 pixels lower is
        // dropped.
        if (horizontal && side * 2 >= places[from].height()) continue;
        // The first candidate is always taken; after that, a smaller distance ahead wins, and on a
        // tie the smaller sideways distance wins.
        if (best == from || ahead < bestAhead || (ahead == bestAhead && side < bestSide)) {
            best = i;
            bestAhead = ahead;
            bestSide = side;
        }
    }
    return best;
}

} // namespace ui
