#include "ui/Events.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

namespace ui {

namespace {

class FunctionFilter : public QObject {
public:
    FunctionFilter(QObject *watched, std::function<bool(QObject *, QEvent *)> handler)
        : QObject(watched), m_handler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override { return m_handler(watched, event); }

private:
    std::function<bool(QObject *, QEvent *)> m_handler;
};

bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The work waiting for the first paint, and the filter that looks out for it.
struct FirstPaint {
    bool passed = false;
    QPointer<QObject> lookout;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;

    void pass()
    {
        if (passed) return;
        passed = true;
        delete lookout.data();
        for (auto &[context, work] : std::exchange(waiting, {}))
            if (context) work();
    }
};

FirstPaint &firstPaint()
{
    static FirstPaint first;
    return first;
}

} // namespace

void afterFirstPaint(QObject *context, std::function<void()> work)
{
    FirstPaint &first = firstPaint();
    if (first.passed) {
        work();
        return;
    }
    first.waiting.emplace_back(context, std::move(work));
    if (first.lookout) return;
    QCoreApplication *app = QCoreApplication::instance();
    QTimer::singleShot(kFirstPaintWaitMs, app, [] { firstPaint().pass(); });
    // A widget's paint is followed at once by the flush of its window to the screen: the work
    // runs after that, on the next turn of the event loop.
    first.lookout = onEvent(app, [app, seen = false](QObject *watched, QEvent *event) mutable {
        if (!seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen = true;
            QTimer::singleShot(0, app, [] { firstPaint().pass(); });
        }
        return false;
    });
}

QObject *onEvent(QObject *watched, std::function<bool(QObject *watched, QEvent *event)> handler)
{
    return new FunctionFilter(watched, std::move(handler));
}

void onEscape(QWidget *window, std::function<void()> handler)
{
    onEvent(window, [handler = std::move(handler)](QObject *, QEvent *event) {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        handler();
        return true;
    });
}

void onEnter(QWidget *widget, std::function<void()> handler)
{
    onEvent(widget, [handler = std::move(handler)](QObject *, QEvent *event) {
        if (!isEnter(event)) return false;
        // Accepting the shortcut check keeps Enter for the widget; the key press itself then
        // comes here and calls the handler.
        event->accept();
        if (event->type() == QEvent::KeyPress) handler();
        return true;
    });
}

} // namespace ui
