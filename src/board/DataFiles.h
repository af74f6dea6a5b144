#pragma once
// The five text files of a desk and of the shared folder, each loader beside its saver:
// pathfile.dat (dataFolder), parametr.dat (layout settings and userName), place.dat (destination
// presets), denmoto.dat (message sources) and person.dat (names and destinations, shared).
//
// Every operation exists twice: over an explicit record and desk (tests, kazamiban-ctl), and
// under its plain name bound to the process's record and working directory (the windows).

#include "board/BoardState.h"
#include "board/DeskPaths.h"
#include "board/FileResult.h"

#include <QStringList>

namespace kz {

// The names of the four files a desk keeps in its working directory: pathfile.dat, parametr.dat,
// place.dat and denmoto.dat.
QStringList localFileNames();

// pathfile.dat. A missing or empty file leaves dataFolder as it was and is not a fault.
FileResult loadDataFolder(BoardState &s, const DeskPaths &desk);
FileResult saveDataFolder(const BoardState &s, const DeskPaths &desk);

// parametr.dat. Missing: boardColumns 10, paletteRows 5, cellWidth 1200, cellHeight 300,
// labelFontSize 10, empty userName, nothing written, not a fault. Malformed: what was read up
// to the fault stays, the rest gets those defaults, and the result names the file and line.
FileResult loadSettings(BoardState &s, const DeskPaths &desk);
FileResult saveSettings(const BoardState &s, const DeskPaths &desk);

// place.dat and denmoto.dat. Missing: empty list. Malformed (a count that cannot be read, out of
// int16 or above 101 or below 0, fewer lines than the count): the entries read up to the fault
// are kept (at most 101) and the result names the file and line.
FileResult loadPlaces(BoardState &s, const DeskPaths &desk);
FileResult savePlaces(const BoardState &s, const DeskPaths &desk);
FileResult loadSources(BoardState &s, const DeskPaths &desk);
FileResult saveSources(const BoardState &s, const DeskPaths &desk);

// person.dat, dataFolder + "person.dat". Sets personCount, personNames, personPlaces; clears
// personFileMissing on success and sets it on failure (missing or unreadable file, unreadable
// count, a file ending before its count, a count above 101: personCount is then 101). What was
// read before a failure stays. A file that ends before its count is read again a few times over a
// few hundred milliseconds first, since another desk may be writing it.
FileResult loadPersons(BoardState &s, const DeskPaths &desk);

// What this desk changed, so that a save of person.dat applies only that change to the file as
// it is now and keeps every other desk's changes.
struct PersonsChange {
    enum class Kind {
        Place, // the destination of one person (the board's edit box, a drop, kazamiban-ctl)
        Names, // the names editor's whole list
        Whole, // this desk's whole list as it stands (no merge)
    };
    Kind kind = Kind::Whole;
    int index = -1;           // Place: the person whose destination changed
    QStringList openedNames;  // Names: the list as the editor opened it
    QStringList openedPlaces; // Names: the destinations as the editor opened it
    // Names: for each entry of the edited list, its row in the opened list (-1: added in the
    // editor). Without it an entry is found in the opened list by its name.
    QList<int> openedRows;

    static PersonsChange place(int index) { return {Kind::Place, index, {}, {}, {}}; }
    static PersonsChange names(QStringList openedNames, QStringList openedPlaces, QList<int> openedRows = {})
    {
        return {Kind::Names, -1, std::move(openedNames), std::move(openedPlaces), std::move(openedRows)};
    }
    static PersonsChange whole() { return {}; }
};

// Rewrites person.dat under the shared-folder protocol: take the lock, re-read the file, apply
// this desk's change to it (Place: the destination by index when the name there still matches,
// else by the person's name; Names: the edited list, each person with the destination the file
// holds now, so that what another desk changed since the editor opened stays), write a temporary
// file and replace person.dat with it, overwriting in place where the replace is refused.
// Every name and destination this desk did not change is written back as the exact bytes it has
// in the file (quotes included, bytes that are no code page 932 text too); only this desk's own
// change is encoded. Fails, writing nothing, when such a text holds a character code page 932
// cannot store or the person is no longer in the file. BoardState keeps the caller's change
// either way.
FileResult savePersons(const BoardState &s, const DeskPaths &desk, const PersonsChange &change);

// The same operations on the process's record and working directory.
FileResult loadDataFolder();
FileResult saveDataFolder();
FileResult loadSettings();
FileResult saveSettings();
FileResult loadPlaces();
FileResult savePlaces();
FileResult loadSources();
FileResult saveSources();
FileResult loadPersons();
FileResult savePersons(const PersonsChange &change);

// Test seam: the pause between the re-reads of a person.dat that ends before its count, in
// milliseconds (0 for the fuzzers, which feed thousands of short files a second; below 0 puts
// back the real pause). The number of re-reads stays.
void setShortReadPauseForTesting(int ms);

// The process's desk, where the plain forms above and the windows work: the one last named by
// setProcessDesk, else the working directory, taken when first asked for. Read and named on the
// window's thread; a file job takes a copy when it is given.
const DeskPaths &processDesk();
// Names the process's desk: the board program's desk folder at start, a fresh desk for each test.
// Every later operation works there; a job already given keeps the desk it was given.
void setProcessDesk(const DeskPaths &desk);

} // namespace kz
