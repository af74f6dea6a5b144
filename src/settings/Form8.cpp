#include "settings/Form8.h"

#include "board/Cp932.h"
#include "board/DataFiles.h"
#include "settings/EnteredText.h"

// The message-source palette beside the memo window shows at most 17 callers, so the write
// keeps the first 17 entries.
constexpr int kSourcesShown = 17;

Form8::Form8()
{
    settings::ListEditorKind kind;
    kind.title = QStringLiteral("伝言元の編集");
    kind.at = {{120, 0, 2175, 360}, {120, 480, 2300, 1140}, {120, 1680, 2300, 270},
               {0, 2040}, {720, 2040}, {1440, 2040}, {2880, 2040}, {2640, 1440}};
    kind.windowSize = {3800, 3000};
    kind.sizable = true;
    kind.focusOnList = true;
    kind.count = &kz::BoardState::sourceCount;
    kind.entries = &kz::BoardState::sourceNames;
    kind.writeLimit = kSourcesShown;
    kind.save = [](const kz::BoardState &s, const kz::DeskPaths &desk, const settings::OpenedList &) {
        return kz::saveSources(s, desk);
    };
    kind.refusal = kz::cp932::unstorableReason;
    setUp(kind);
}
