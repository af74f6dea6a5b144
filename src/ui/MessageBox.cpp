#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace ui {

QString applicationTitle() { return QStringLiteral("風見盤"); }

int messageBox(const QString &text, Buttons buttons, const QString &title, Icon icon,
               QWidget *parent)
{
    // A box belongs to the window it is raised from, and stands over its centre.
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    // The lines of a message are joined by CR LF; Qt breaks lines at LF alone.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    if (buttons == Buttons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    if (QAbstractButton *cancel = box.button(QMessageBox::Cancel))
        cancel->setText(QStringLiteral("キャンセル"));
    // exec() runs its own event loop: timers and other windows' events go on being handled.
    return box.exec() == QMessageBox::Ok ? kOk : kCancel;
}

void showFailure(const QString &what, const QString &why, QWidget *parent)
{
    messageBox(what + QStringLiteral("\r\n") + why, Buttons::Ok, QString(), Icon::Warning, parent);
}

} // namespace ui
