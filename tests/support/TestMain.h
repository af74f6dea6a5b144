#pragma once
// The main of a test program that shows windows: a fixed 96 dpi, as the board's twips assume, set
// before the application starts, and the board's Japanese fonts. It ends the desk's file queue as
// the board's main does.

#include "board/FileQueue.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QTest>

#define KZTEST_MAIN(TestClass)                                                                     \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi);                                           \
        QApplication app(argc, argv);                                                              \
        ui::installFontSubstitutes();                                                              \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return kz::endDeskQueue(QTest::qExec(&test, argc, argv));                                  \
    }
