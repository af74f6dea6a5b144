#pragma once
// The desk kazamiban-ctl works on: its working directory and, through its pathfile.dat or
// --folder, the shared folder; with a state record holding the data folder, ready for the
// board layer's operations.

#include "board/BoardState.h"
#include "board/DeskPaths.h"
#include "board/FileResult.h"

#include <QString>

#include <optional>

namespace kz::ctl {

struct Desk {
    kz::DeskPaths paths;
    kz::BoardState state; // dataFolder set; everything else as at process start

    // The shared folder as the host names it (the folder that holds person.dat).
    QString sharedFolder() const;
    // A file of the shared folder: person.dat, <name>.mem.
    QString sharedFile(const QString &fileName) const;
};

// Opens the desk in deskDir (the current directory when empty). The data folder is folderDir
// when given (made absolute against the current directory, a separator added at its end), else
// what the desk's pathfile.dat says. Fails when the desk's directory does not exist.
kz::FileResult openDesk(const std::optional<QString> &deskDir,
                        const std::optional<QString> &folderDir, Desk &desk);

} // namespace kz::ctl
