/*
 * Opens the destination editor by filling a ListEditorKind and handing it to ListEditor::setUp,
 * which builds the window and loads the place list from the board's record; the write saves it
 * through kz::savePlaces.
 */
#include "settings/Form5.h"

#include "board/Cp932.h"
#include "board/DataFiles.h"
#include "settings/EnteredText.h"

Form5::Form5()
{
    settings::ListEditorKind kind;
    kind.title = QStringLiteral("行先の編集");
    // Twips in the order title, list, edit box, then the change, add, remove, back and write
    // buttons.
    kind.at = {{240, 120, 1815, 360}, {240, 600, 1935, 1140}, {240, 1800, 1935, 270},
               {120, 2160}, {840, 2160}, {1560, 2160}, {2640, 2160}, {2280, 1560}};
    kind.windowSize = {3500, 3000};
    // No places member is set, so the editor builds no hidden destination list.
    kind.count = &kz::BoardState::placeCount;
    kind.entries = &kz::BoardState::placeNames;
    kind.save = [](const kz::BoardState &s, const kz::DeskPaths &desk, const settings::OpenedList &) {
        return kz::savePlaces(s, desk);
    };
    kind.refusal = kz::cp932::unstorableReason;
    setUp(kind);
}
