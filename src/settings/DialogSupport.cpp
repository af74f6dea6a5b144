#include "settings/DialogSupport.h"

#include "ui/BoardLink.h"
#include "ui/Controls.h"
#include "ui/Events.h"
#include "ui/Fonts.h"
#include "ui/MessageBox.h"
#include "ui/Placement.h"
#include "ui/Twips.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace settings {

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

// The designed outer size holds a title bar of its day; a taller one (Windows 10 and 11) would
// hide the foot of the dialog. The inside keeps room for every button, shown or not yet, up to
// the whole designed size: the frame is taken off only where the design left room for it.
void keepButtonsWhole(QWidget *window, QSizeF outer)
{
    constexpr int kMargin = 4; // pixels between the lowest, rightmost button and the edge
    QRect buttons;
    for (const QPushButton *b : window->findChildren<QPushButton *>())
        buttons |= QRect(b->mapTo(window, QPoint(0, 0)), b->size());
    if (buttons.isNull()) return;
    const int width = std::min(ui::pixelsX(outer.width()), buttons.right() + 1 + kMargin);
    const int height = std::min(ui::pixelsY(outer.height()), buttons.bottom() + 1 + kMargin);
    window->resize(std::max(window->width(), width), std::max(window->height(), height));
}

void placeAtBoard(QWidget *window, QSizeF outer, bool sizable)
{
    const QPointF corner = ui::boardLink().outerTwips().topLeft();
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    ui::resizeOuterTwips(window, outer.width(), outer.height());
    keepButtonsWhole(window, outer);
    ui::placeOuter(window, corner);
    if (!sizable) window->setFixedSize(window->size());
}

} // namespace

void openAtBoard(QWidget *window, double widthTwips, double heightTwips, bool sizable)
{
    const QSizeF outer(widthTwips, heightTwips);
    placeAtBoard(window, outer, sizable);
    // The window's frame is known only once it shows: the outer size is given again then.
    ui::onEvent(window, [window, outer, sizable, shown = false](QObject *, QEvent *event) mutable {
        if (event->type() == QEvent::Show && !shown) {
            shown = true;
            placeAtBoard(window, outer, sizable);
        }
        return false;
    });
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

void tellUser(QWidget *window, const QString &text)
{
    ui::messageBox(text, ui::Buttons::Ok, QString(), ui::Icon::Warning, window);
}

} // namespace settings
