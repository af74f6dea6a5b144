#pragma once
// BoardState — the one state record of the board: lists, layout settings, the user's name,
// the data folder and the mode flags of the board window. Every window reads and assigns its
// fields directly; it outlives every window.

#include <QString>
#include <QtGlobal>

#include <array>

namespace kz {

// Each list holds at most this many entries (indices 0 to 100).
inline constexpr int kListCapacity = 101;

using TextList = std::array<QString, kListCapacity>;

struct BoardState {
    qint16 personCount = 0;
    TextList personNames;
    TextList personPlaces;
    qint16 placeCount = 0;
    TextList placeNames;
    TextList sourceNames;
    QString dataFolder;
    QString userName;
    double boardColumns = 0;
    qint16 paletteRows = 0;
    double cellWidth = 0;
    qint16 cellHeight = 0;
    qint16 labelFontSize = 0;
    qint16 textEditOpen = 0;
    qint16 memoMode = 0;
    // Record numbers are 32 bits wide so that a memo file past 32,767 records keeps working.
    qint32 currentRecord = 0;
    qint32 lastShownRecord = 0;
    qint16 sourceCount = 0;
    qint16 paletteOpen = 0;
    qint16 titlePhase = 0;
    qint16 personFileMissing = 0;
    qint16 hasUnread = 0;
    qint16 sourcePaletteOpen = 0;
    qint16 blankEditOpen = 0;
    qint16 selectedIndex = 0;
    // Persons person.dat lists beyond the list's capacity: not on the board.
    qint16 personsNotShown = 0;
};

// The process's one record.
BoardState &boardState();

} // namespace kz
