/*
 * Gives chosen widgets an accessibility role and a named focused part. The first call to either
 * public function installs a factory with Qt. From then on, any widget carrying the role property
 * gets a ChosenWidget interface with that role. While the widget has the focus, that interface
 * reports the part last set by setAccessibleFocus as its focused child.
 */
#include "ui/Accessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace ui {

namespace {

const char *const kRole = "ui::accessibleRole";

// Each widget's focused part, while both live.
QHash<const QWidget *, QPointer<QWidget>> &focusChildren()
{
    static QHash<const QWidget *, QPointer<QWidget>> children;
    return children;
}

class ChosenWidget : public QAccessibleWidget {
public:
    ChosenWidget(QWidget *w, QAccessible::Role role)
        : QAccessibleWidget(w, role)
    {
    }
    QAccessibleInterface *focusChild() const override
    {
        const QPointer<QWidget> child = focusChildren().value(widget());
        // The QPointer turns null once the child is deleted, so the answer then falls back to Qt's
        // own focused child.
        if (child && widget()->hasFocus()) return QAccessible::queryAccessibleInterface(child.data());
        return QAccessibleWidget::focusChild();
    }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (!w) return nullptr;
    const QVariant role = w->property(kRole);
    if (!role.isValid()) return nullptr;
    return new ChosenWidget(w, QAccessible::Role(role.toInt()));
}

void installFactory()
{
    // The static flag keeps the factory from being installed twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
}

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(kRole, int(role));
}

void setAccessibleFocus(QWidget *widget, QWidget *child)
{
    installFactory();
    // Without a role property the factory returns nullptr, so a default role is set to bring the
    // widget under ChosenWidget.
    if (!widget->property(kRole).isValid()) widget->setProperty(kRole, int(QAccessible::Client));
    // The destroyed handler is connected only on a widget's first entry, so repeated calls don't
    // stack handlers.
    if (!focusChildren().contains(widget))
        QObject::connect(widget, &QObject::destroyed, [widget] { focusChildren().remove(widget); });
    focusChildren().insert(widget, child);
    // A tool is told of the move only while the widget holds the focus.
    if (child && widget->hasFocus()) {
        QAccessibleEvent event(child, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace ui
