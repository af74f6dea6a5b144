#include "ui/Style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

#include <memory>
#include <optional>

namespace ui {

namespace {

// A standard icon of the style, asked of it when the icon is first drawn or measured.
class DeferredIcon : public QIconEngine {
public:
    DeferredIcon(QStyle *style, QStyle::StandardPixmap which)
        : m_style(style)
        , m_which(which)
        , m_icon(std::make_shared<std::optional<QIcon>>())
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
    // A standard icon is never empty: answering so reads nothing.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("kazamiban-deferred"); }
    QIconEngine *clone() const override { return new DeferredIcon(*this); }

private:
    const QIcon &icon()
    {
        if (!*m_icon) {
            QStyle *style = m_style ? m_style.data() : QApplication::style();
            *m_icon = style->standardIcon(m_which);
        }
        return **m_icon;
    }

    QPointer<QStyle> m_style; // the desktop's style the proxy draws with
    QStyle::StandardPixmap m_which;
    std::shared_ptr<std::optional<QIcon>> m_icon; // shared by the copies Qt makes of the icon
};

class Style : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        const bool deferred = which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton;
        const bool leftToRight = (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection()) == Qt::LeftToRight;
        if (deferred && !option && leftToRight) return QIcon(new DeferredIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

void installStyle()
{
    // The proxy draws with a style of the desktop's own kind, made for it.
    QApplication::setStyle(new Style(QApplication::style()->name()));
}

} // namespace ui
