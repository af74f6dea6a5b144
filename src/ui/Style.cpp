/*
 * Installs a proxy of the desktop's style whose toolbar extension-button icons are made lazily.
 * standardIcon returns a QIcon backed by DeferredIcon. Every drawing and measuring member of that
 * engine goes through icon(), which runs the maker on the first call and keeps its result.
 */
#include "ui/Style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace ui {

namespace {

// An icon made when it is first drawn or measured.
class DeferredIcon : public QIconEngine {
public:
    // The maker and the icon it makes live in one shared record, so the copies that clone() makes
    // all share a single made icon.
    explicit DeferredIcon(std::function<QIcon()> make)
        : m_made(std::make_shared<Made>(Made{std::move(make), std::nullopt}))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // It reports itself as never null, so asking whether the icon is empty never runs the maker.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("kazamiban-deferred"); }
    QIconEngine *clone() const override { return new DeferredIcon(*this); }

private:
    struct Made {
        std::function<QIcon()> make;
        std::optional<QIcon> icon;
    };

    const QIcon &icon()
    {
        // The first call to any drawing or measuring member makes the icon. Later calls, from this
        // engine or its copies, reuse it.
        if (!m_made->icon) m_made->icon = m_made->make();
        return *m_made->icon;
    }

    std::shared_ptr<Made> m_made; // shared by the copies Qt makes of the icon
};

class Style : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        const bool deferred = which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton;
        const bool leftToRight = (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection()) == Qt::LeftToRight;
        // Only extension-button icons requested without a style option and in a left-to-right
        // layout are deferred. Every other request goes straight to the base style.
        if (deferred && !option && leftToRight) {
            // The base style is held by QPointer. If it is gone by the time the icon is first
            // drawn, the application's current style makes the icon instead.
            return deferredIcon([style = QPointer<QStyle>(baseStyle()), which] {
                return (style ? style.data() : QApplication::style())->standardIcon(which);
            });
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make) { return QIcon(new DeferredIcon(std::move(make))); }

void installStyle()
{
    // The proxy draws with a style of the desktop's own kind, made for it.
    QApplication::setStyle(new Style(QApplication::style()->name()));
}

} // namespace ui
