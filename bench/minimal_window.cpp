// The yardstick for the board's start-up: a minimal Qt Widgets window showing one Japanese label,
// in the same Japanese face the board uses. scripts/bench-startup.sh starts it and the board the
// same way and compares the time to the first painted window and the resident memory.
#include "ui/Fonts.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ui::installFontSubstitutes();
    QLabel label(QStringLiteral("行き先案内板　［風見盤］"));
    label.setFont(ui::font(ui::kGothic, 10, true));
    label.show();
    return QApplication::exec();
}
