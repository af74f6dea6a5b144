#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>
#include <cstdlib>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace ui {

namespace {

// What a title bar holds besides the title: the window's icon and its margins, and the close
// button (a Windows 10/11 title bar's is 46 pixels wide), with some air.
constexpr int kTitleBarRoom = 110;

// The face of title bars: the system's caption font where it is known, else the box's own.
QFont titleFont()
{
#ifdef Q_OS_WIN
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        QFont f(QString::fromWCharArray(metrics.lfCaptionFont.lfFaceName));
        f.setPixelSize(std::max(1, int(std::abs(metrics.lfCaptionFont.lfHeight))));
        f.setBold(metrics.lfCaptionFont.lfWeight >= FW_BOLD);
        return f;
    }
#endif
    QFont f = QApplication::font();
    f.setBold(true); // some window managers draw titles bold
    return f;
}

} // namespace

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
    // A box is at least as wide as its title needs: Windows would shorten the title with "..."
    // beside its close button.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int titleWidth = QFontMetrics(titleFont()).horizontalAdvance(box.windowTitle());
        grid->addItem(new QSpacerItem(titleWidth + kTitleBarRoom, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // exec() runs its own event loop: timers and other windows' events go on being handled.
    return box.exec() == QMessageBox::Ok ? kOk : kCancel;
}

void showFailure(const QString &what, const QString &why, QWidget *parent)
{
    messageBox(what + QStringLiteral("\r\n") + why, Buttons::Ok, QString(), Icon::Warning, parent);
}

} // namespace ui
