#include "ui/Events.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

#include <utility>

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

} // namespace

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
