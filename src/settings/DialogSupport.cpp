#include "settings/DialogSupport.h"

#include "mainwindow/Form1.h"
#include "ui/Controls.h"
#include "ui/Fonts.h"
#include "ui/MessageBox.h"
#include "ui/Placement.h"
#include "ui/Twips.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace settings {

namespace {

class EnterFilter : public QObject {
public:
    EnterFilter(QLineEdit *box, std::function<void()> handler)
        : QObject(box), m_handler(std::move(handler))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // Enter belongs to the box, never to a shortcut of the window
            return true;
        }
        m_handler();
        return true;
    }

private:
    std::function<void()> m_handler;
};

} // namespace

void setUpDialog(QWidget *window, bool sizable)
{
    window->setWindowTitle(QStringLiteral("行き先案内板 ［ 風見盤 ］"));
    // Only the window's own background: the boxes and buttons on it keep their usual colours.
    QPalette p = window->palette();
    p.setColor(QPalette::Window, ui::rgb(0, 0, 128));
    window->setPalette(p);
    window->setAutoFillBackground(true);
    window->setFont(ui::font(ui::kPGothic, 9));
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (sizable)
        flags |= Qt::WindowMinMaxButtonsHint;
    else
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    window->setWindowFlags(flags);
}

namespace {

void placeAtBoard(QWidget *window, QSizeF outer, bool sizable)
{
    QPointF corner(0, 0);
    if (const Form1 *board = Form1::loaded()) corner = board->outerTwips().topLeft();
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    ui::resizeOuterTwips(window, outer.width(), outer.height());
    ui::placeOuter(window, corner);
    if (!sizable) window->setFixedSize(window->size());
}

// The window's frame is known only once it shows: the outer size is given again then.
class FirstShow : public QObject {
public:
    FirstShow(QWidget *window, QSizeF outer, bool sizable)
        : QObject(window), m_outer(outer), m_sizable(sizable)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            placeAtBoard(static_cast<QWidget *>(watched), m_outer, m_sizable);
            deleteLater();
        }
        return false;
    }

private:
    QSizeF m_outer;
    bool m_sizable;
};

} // namespace

void openAtBoard(QWidget *window, double widthTwips, double heightTwips, bool sizable)
{
    placeAtBoard(window, {widthTwips, heightTwips}, sizable);
    new FirstShow(window, {widthTwips, heightTwips}, sizable);
}

QLabel *titleLabel(QWidget *parent, const QString &objectName, const QString &caption, double points)
{
    QLabel *l = label(parent, objectName, caption);
    ui::setBackColor(l, ui::rgb(255, 255, 192));
    ui::setSingleBorder(l, true);
    l->setFont(ui::font(ui::kMincho, points, true));
    return l;
}

QLabel *label(QWidget *parent, const QString &objectName, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(objectName);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLineEdit *textBox(QWidget *parent, const QString &objectName)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(objectName);
    return box;
}

QPushButton *button(QWidget *parent, const QString &objectName, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(true); // Enter on a focused button presses it
    return b;
}

void onEnter(QLineEdit *box, std::function<void()> handler) { new EnterFilter(box, std::move(handler)); }

void tellUser(QWidget *window, const QString &text)
{
    ui::messageBox(text, ui::Buttons::Ok, QString(), ui::Icon::Warning, window);
}

} // namespace settings
