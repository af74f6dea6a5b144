#pragma once
// StartUpRead — what the board reads when it starts, and again when the names editor starts it
// anew: the data folder, person.dat, the desk's lists and settings and the user's unread memos,
// read into a copy of the record off the window's thread. The window takes what was read into the
// process's record when the read ends.

#include "board/BoardState.h"
#include "board/DeskPaths.h"
#include "board/FileResult.h"

#include <QStringList>

namespace kz {

struct StartUpRead {
    BoardState state;   // the record as given, with the files read into it
    FileResult persons; // how person.dat was read
    QStringList faults; // what could not be read whole of place.dat, parametr.dat and denmoto.dat
};

// Reads, over `s`: pathfile.dat, person.dat, place.dat, parametr.dat and denmoto.dat, then counts
// the user's unread memos (which needs the data folder and the user's name read first). Touches
// no widget and no record but its own copy.
StartUpRead readAtStart(BoardState s, const DeskPaths &desk);

// Copies into `s` every field the files gave `read` (lists, settings, the data folder, the user's
// name, whether memos are unread); the window's own state (modes, the selection, the memo shown)
// stays as `s` holds it.
void takeFilesRead(BoardState &s, const BoardState &read);

} // namespace kz
