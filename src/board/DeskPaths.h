#pragma once
// DeskPaths — where one desk's files are: its working directory (pathfile.dat, parametr.dat,
// place.dat, denmoto.dat) and, through dataFolder, the shared folder (person.dat, <name>.mem).

#include <QString>

namespace kz {

struct DeskPaths {
    QString workDir; // absolute path of the desk's working directory

    // The working directory of this process.
    static DeskPaths process();

    // A local file of the desk, opened by its bare name.
    QString localFile(const QString &name) const;

    // A shared file: dataFolder followed directly by the file name, mapped onto the host
    // (see hostFolder) and taken relative to the working directory when it is relative.
    QString sharedFile(const QString &dataFolder, const QString &fileName) const;
};

// dataFolder as typed (a Windows path, maybe \\server\share\dir\) mapped onto the host: used as
// is on Windows; elsewhere every backslash becomes '/'. The one place that maps it.
QString hostFolder(const QString &dataFolder);

// Why a person's name cannot be made into a memo file name (a path separator, "..", a drive
// prefix or a control character), or an empty text when it can. Such a name never becomes a path.
QString unsafeNameReason(const QString &name);

} // namespace kz
