#include "settings/Form3.h"

#include "board/DataFiles.h"
#include "settings/EnteredText.h"

Form3::Form3()
{
    settings::ListEditorKind kind;
    kind.title = QStringLiteral("名前の編集");
    kind.at = {{360, 120, 1815, 360}, {360, 600, 1935, 1140}, {360, 1800, 1935, 270},
               {240, 2160}, {960, 2160}, {1680, 2160}, {2640, 2160}, {2400, 1560}};
    kind.windowSize = {3500, 3000};
    kind.addHidesWrite = false;
    kind.sizable = true; // a big office lists many names: the list grows with the window
    kind.count = &kz::BoardState::personCount;
    kind.entries = &kz::BoardState::personNames;
    kind.places = &kz::BoardState::personPlaces;
    // person.dat is shared: what other desks changed while the editor was open survives its write.
    kind.save = [](const kz::BoardState &s, const kz::DeskPaths &desk, const settings::OpenedList &opened) {
        return kz::savePersons(s, desk, kz::PersonsChange::names(opened.entries, opened.places, opened.rows));
    };
    kind.restartsBoard = true;
    kind.backShowsBoard = false;
    kind.refusal = settings::nameRefusal;
    setUp(kind);
}
