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

// Why a name cannot name a memo file that every desk, Windows desks included, can create and
// open: besides unsafeNameReason, one of < > : " | ? *, a dot or blank at its end, or a device
// name of Windows (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, with or without
// an extension). An empty text when it can; the empty name (a blank cell) is allowed. The names
// editor, the user's own name, kazamiban-ctl memo send and check all ask this.
QString memoNameFault(const QString &name);

} // namespace kz
