#include "ui/ManualDrag.h"

#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace ui {

namespace {

// The drag under way and the drop targets. The release that ends a drag is seen by an
// application-wide event filter, whichever widget the window system delivers it to (the pressed
// label, which keeps the pointer while the button is held, or the widget a test sends it to);
// the target is the widget under the pointer at that moment, whatever window it belongs to.
class DragController : public QObject {
public:
    static DragController &instance()
    {
        static DragController *controller = new DragController(qApp);
        return *controller;
    }

    void begin(QLabel *source)
    {
        end();
        m_source = source;
        const QVariant own = source->property("dragCursor");
        QApplication::setOverrideCursor(own.canConvert<QCursor>() ? own.value<QCursor>()
                                                                  : dragCursor());
        m_cursorSet = true;
    }

    bool active() const { return m_cursorSet; }

    void addTarget(QWidget *target, std::function<void(QLabel *)> onDrop)
    {
        m_targets.insert(target, std::move(onDrop));
        connect(target, &QObject::destroyed, this,
                [this, target] { m_targets.remove(static_cast<QWidget *>(target)); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_cursorSet && event->type() == QEvent::MouseButtonRelease && watched->isWidgetType())
            release();
        return false;
    }

private:
    explicit DragController(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

    void end()
    {
        if (m_cursorSet) QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }

    void release()
    {
        QPointer<QLabel> source = m_source;
        end();
        m_source = nullptr;
        if (!source) return;
        for (QWidget *w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget()) {
            const auto it = m_targets.constFind(w);
            if (it != m_targets.constEnd()) {
                const auto onDrop = it.value();
                onDrop(source);
                return;
            }
            if (w->isWindow()) return;
        }
    }

    QPointer<QLabel> m_source;
    bool m_cursorSet = false;
    QHash<QWidget *, std::function<void(QLabel *)>> m_targets;
};

} // namespace

QCursor dragCursor()
{
    // A preset card: a light green slip with a border and two text lines, hot spot top-left.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(128, 255, 128));
    p.drawRect(2, 6, 27, 19);
    p.drawLine(6, 12, 24, 12);
    p.drawLine(6, 18, 20, 18);
    p.setBrush(Qt::white);
    const QPoint arrow[] = {{0, 0}, {0, 11}, {3, 8}, {6, 13}, {8, 12}, {5, 7}, {9, 7}};
    p.drawPolygon(arrow, 7);
    p.end();
    return QCursor(pm, 0, 0);
}

void beginDrag(QLabel *source) { DragController::instance().begin(source); }

bool dragging() { return DragController::instance().active(); }

void acceptDrops(QWidget *target, std::function<void(QLabel *source)> onDrop)
{
    DragController::instance().addTarget(target, std::move(onDrop));
}

} // namespace ui
