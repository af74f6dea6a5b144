#include "mainwindow/Form1.h"
// Placeholder until the board window is built.
Form1::Form1() {}
void Form1::setRefreshEnabled(bool) {}
bool Form1::refreshEnabled() const { return false; }
void Form1::layoutBoard() {}
void Form1::cancelEdit() {}
void Form1::paintNamesYellow() {}
void Form1::printLine(const QString &) {}
void Form1::dropOnDestination(QLabel *) {}
QRectF Form1::outerTwips() const { return {}; }
void Form1::restartAt(double, double) {}
Form1 *Form1::showBoard() { return show(); }
void Form1::onUnload() {}
void switchRefresh(bool on)
{
    if (Form1 *f = Form1::loaded()) f->setRefreshEnabled(on);
}
