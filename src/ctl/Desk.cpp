#include "ctl/Desk.h"

#include "board/DataFiles.h"

#include <QDir>
#include <QFileInfo>

namespace kz::ctl {

QString Desk::sharedFile(const QString &fileName) const
{
    return paths.sharedFile(state.dataFolder, fileName);
}

QString Desk::sharedFolder() const
{
    return QFileInfo(sharedFile(QStringLiteral("person.dat"))).absolutePath();
}

kz::FileResult openDesk(const std::optional<QString> &deskDir,
                        const std::optional<QString> &folderDir, Desk &desk)
{
    const QString dir = QDir::current().absoluteFilePath(deskDir.value_or(QStringLiteral(".")));
    if (!QFileInfo(dir).isDir())
        return kz::FileResult::failure(dir, QStringLiteral("机の作業フォルダがありません"));
    desk.paths.workDir = QDir::cleanPath(dir);

    if (folderDir) {
        // Used as the data folder prefix: person.dat and the memo files are appended to it.
        QString folder = QDir::current().absoluteFilePath(*folderDir);
        if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
            folder += QLatin1Char('/');
        desk.state.dataFolder = folder;
        return kz::FileResult::success();
    }
    // A missing pathfile.dat leaves the data folder empty: the shared files are then looked for
    // in the desk's own directory, as the board does.
    return kz::loadDataFolder(desk.state, desk.paths);
}

} // namespace kz::ctl
