#pragma once
// Opening the board window in a test. Only tests that link the board window's library
// (kzmainwindow) include this; the rest of the support library stays below the windows.

#include "mainwindow/Form1.h"
#include "support/FileWork.h"

#include <QtGlobal>

namespace kztest {

// Opens the board as the program starts it, and waits until its start-up read has landed (the
// board filled in from the files); a warning when it did not within ten seconds.
inline Form1 *openBoard()
{
    Form1 *board = Form1::open();
    if (!fileWorkDone()) qWarning("the board's start-up read did not end");
    return board;
}

} // namespace kztest
