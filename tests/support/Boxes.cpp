#include "support/Boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

namespace kztest {

namespace {

// The box shown now, if any, that asks for an answer: a box without buttons (a notice that the
// board is waiting) is left alone, as no user answers it.
QMessageBox *shownBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() && !box->buttons().isEmpty() ? box : nullptr;
}

// Notes what the box shows and presses the button (the box is accepted when it has no such one).
void answer(QMessageBox *box, QMessageBox::StandardButton button, BoxSeen &seen)
{
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton *b : box->buttons()) seen.buttons << b->text();
    seen.okIsDefault = static_cast<QAbstractButton *>(box->defaultButton()) == box->button(QMessageBox::Ok);
    if (QAbstractButton *b = box->button(button))
        b->click();
    else
        box->accept();
}

} // namespace

MessageBoxes::MessageBoxes(QMessageBox::StandardButton button)
{
    QObject::connect(&m_poll, &QTimer::timeout, [this, button] {
        QMessageBox *box = shownBox();
        if (!box) return;
        BoxSeen one;
        answer(box, button, one);
        seen.append(one);
        titles << one.title;
        texts << one.text;
    });
    m_poll.start(10);
}

std::shared_ptr<BoxSeen> answerNextBox(QMessageBox::StandardButton button)
{
    auto seen = std::make_shared<BoxSeen>();
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, button] {
        QMessageBox *box = shownBox();
        if (!box) return;
        timer->stop();
        timer->deleteLater();
        answer(box, button, *seen);
    });
    timer->start();
    seen->waiting = timer;
    return seen;
}

} // namespace kztest
