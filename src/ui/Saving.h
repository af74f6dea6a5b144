#pragma once
// Saves from the windows. The file work (lock, re-read, write, verify) runs on the desk's file
// queue, off the window's thread, so a share that is slow or holds its lock never freezes a
// window; what follows the save runs on the window's thread when it ends.

#include "board/FileQueue.h"

#include <functional>

class QWidget;

namespace ui {

// A save from a window that stays open until its save is known to be stored (a dialog, the memo
// window): `then` gets the result while the window lives. A second save from the window while one
// is under way is not taken (returns false), so a double press sends nothing twice. A save that
// ends after its window went gets `whenGone` instead, where given; without it a failure is still
// told, in a box of its own.
bool saveFromWindow(QWidget *window, kz::SaveWork work, std::function<void(const kz::FileResult &)> then,
                    std::function<void(const kz::FileResult &)> whenGone = {});

// Whether a save from the window is under way.
bool savingFrom(const QWidget *window);

// Before the board ends: waits for the saves under way, showing a message while they take longer
// than a moment, for at most `ms` milliseconds. Says so when some did not end in that time.
// True when every save ended.
bool finishSaves(int ms);

// How long the board waits for its saves when it ends.
inline constexpr int kFinishSavesMs = 20000;

} // namespace ui
