/*
 * Fills a copy of the board record, taken by value, from the desk's files and returns it with how
 * each file read. The caller later copies only the fields the files gave into its own record with
 * takeFilesRead, so the window's own state is never overwritten.
 */
#include "board/StartUpRead.h"

#include "board/DataFiles.h"
#include "board/MemoFile.h"

namespace kz {

StartUpRead readAtStart(BoardState s, const DeskPaths &desk)
{
    StartUpRead read;
    loadDataFolder(s, desk);
    read.persons = loadPersons(s, desk);
    // A fault in one of these three files is only kept as a message; the read goes on, and the
    // remaining files and the memo count are still read.
    for (const FileResult &r : {loadPlaces(s, desk), loadSettings(s, desk), loadSources(s, desk)})
        if (!r) read.faults.append(r.message());
    // Must stay after the loads above, since it uses the data folder and the user's name they set.
    countUnread(s, desk);
    read.state = std::move(s);
    return read;
}

void takeFilesRead(BoardState &s, const BoardState &read)
{
    s.dataFolder = read.dataFolder;
    s.personCount = read.personCount;
    s.personNames = read.personNames;
    s.personPlaces = read.personPlaces;
    s.personFileMissing = read.personFileMissing;
    s.personsNotShown = read.personsNotShown;
    s.placeCount = read.placeCount;
    s.placeNames = read.placeNames;
    s.sourceCount = read.sourceCount;
    s.sourceNames = read.sourceNames;
    s.userName = read.userName;
    s.boardColumns = read.boardColumns;
    s.paletteRows = read.paletteRows;
    s.cellWidth = read.cellWidth;
    s.cellHeight = read.cellHeight;
    s.labelFontSize = read.labelFontSize;
    s.hasUnread = read.hasUnread;
}

} // namespace kz
