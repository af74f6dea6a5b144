/*
 * Maps each OtherWindow value to its form class in one switch, and runs a generic lambda with that
 * class, so open and unload need no per-window code. openMemoWindow adds the board's memo-mode
 * callback, and keyOnPalette hands keys to the destination palette only while it is loaded.
 */
#include "mainwindow/OtherWindows.h"

#include "memos/Form7.h"
#include "palette/Form2.h"
#include "settings/Form3.h"
#include "settings/Form4.h"
#include "settings/Form5.h"
#include "settings/Form6.h"
#include "settings/Form8.h"

namespace {

// Calls `act` with the form class of the window.
template <class Act>
void withForm(OtherWindow window, Act act)
{
    switch (window) {
    case OtherWindow::DestinationPalette: return act.template operator()<Form2>();
    case OtherWindow::NamesEditor: return act.template operator()<Form3>();
    case OtherWindow::DataFolderDialog: return act.template operator()<Form4>();
    case OtherWindow::DestinationEditor: return act.template operator()<Form5>();
    case OtherWindow::OptionsDialog: return act.template operator()<Form6>();
    case OtherWindow::MemoWindow: return act.template operator()<Form7>();
    case OtherWindow::SourceEditor: return act.template operator()<Form8>();
    }
}

} // namespace

void openWindow(OtherWindow window)
{
    withForm(window, []<class F>() { F::open(); });
}

Form7 *openMemoWindow(const std::function<void()> &memoModeEnded)
{
    // Checked before open(), which loads the window. The two connections are made only on that
    // load, so a window opened again never calls memoModeEnded twice for one memo.
    const bool loading = !Form7::loaded();
    Form7 *memo = Form7::open();
    if (loading) {
        QObject::connect(memo, &Form7::sent, memo, memoModeEnded);
        QObject::connect(memo, &Form7::cancelled, memo, memoModeEnded);
    }
    return memo;
}

void unloadWindow(OtherWindow window)
{
    withForm(window, []<class F>() { F::unload(); });
}

void keyOnPalette(int key)
{
    if (Form2 *palette = Form2::loaded()) palette->key(key);
}
