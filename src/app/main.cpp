// 風見盤 — the board program. Starts the board window in the current working directory.
#include "mainwindow/Form1.h"
#include "ui/Fonts.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("風見盤"));
    ui::installFontSubstitutes();
    Form1::show();
    return QApplication::exec();
}
