#pragma once
// The reading of the user's own memos, without a window: the search for the next unread memo
// after the one shown last, the memo shown set aside unread, and the edit menu's restore and
// delete of them all. The file work runs on the desk's file queue, after the saves given before
// it (a delete of the memo shown last); each outcome comes back on the window's thread, and the
// window that asked decides how to show it.

#include "board/FileResult.h"
#include "board/MemoFile.h"

#include <functional>

namespace kz::reading {

// What a search found.
struct Next {
    enum class Outcome {
        Show,     // this memo, the next unread one: shown(number) once it shows
        NoneLeft, // past the last unread memo: the bell; the next search starts from the first
        Failed,   // the memo file could not be read: the reading stays where it was
    };
    Outcome outcome = Outcome::Failed;
    qint32 number = 0; // the memo's record number, for Show
    MemoRecord record; // the memo, for Show
};

// Searches the user's memo file for the next unread memo after the one shown last; `done` gets
// the outcome. A search asked for while one runs starts none (false): a second press of the memo
// button shows no memo twice.
bool next(std::function<void(const Next &)> done);

// The memo with this record number is shown now (a delete deletes it).
void shown(qint32 number);

// The memo shown was closed without deleting it: it stays unread, and the next search starts
// after it.
void setAside();

// Every memo of the user's file unread again; the next search starts from the first record once
// they are. `done` gets the result.
void restoreAll(std::function<void(const FileResult &)> done);

// The user's memo file deleted; a file already gone holds no memos, which is what was asked for.
void deleteAll(std::function<void(const FileResult &)> done);

} // namespace kz::reading
