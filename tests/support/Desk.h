#pragma once
// A desk for the tests that run the board in this process: a temporary folder that is the desk's
// working directory, with the shared folder "share" inside it or one given elsewhere (a folder on a
// file share). The desk is named the process's desk and the state record starts afresh, so no test
// changes directory and a test may take a fresh desk whenever it likes.

#include "support/Files.h"

#include "board/DeskPaths.h"

#include <QTemporaryDir>

#include <memory>

namespace kztest {

class Desk {
public:
    // `sharedFolder`: an absolute folder ending in '/', instead of "share" in the desk.
    explicit Desk(const QString &sharedFolder = {});

    QTemporaryDir dir;

    kz::DeskPaths paths() const { return kz::DeskPaths{dir.path()}; }
    QString local(const QString &name) const { return dir.filePath(name); }
    // A file of the shared folder; shared(QString()) is the folder itself, ending in '/'.
    QString shared(const QString &name) const { return m_share + name; }

    // pathfile.dat naming the shared folder as typed on a desk ("share\" inside the desk),
    // parametr.dat (see parametrDat) and the two lists.
    void writeLocalFiles(const QStringList &places, const QStringList &sources = {},
                         const QString &userName = QStringLiteral("山田")) const;
    void writePersons(const QList<Person> &persons) const;
    QByteArray personFile() const;

    // Empties the desk and its shared folder and starts the record afresh with the shared folder
    // as its data folder; pathfile.dat names it and person.dat lists nobody, so that the board
    // window can start.
    void reset() const;

    // The working directory of another desk, for a program of its own: its pathfile.dat names
    // `folder` (this desk's shared folder by default) and its parametr.dat the user.
    std::unique_ptr<QTemporaryDir> otherDesk(const QString &userName = {}, const QString &folder = {}) const;

private:
    QString m_share; // absolute, ending in '/'
    QString m_typed; // as pathfile.dat names it
};

// The desk of the memo tests: 佐藤's desk in an office of three (山田, 佐藤, 鈴木) with narrow cells,
// the record set up as the memo windows read it, a fresh desk and shared folder for each test.
class MemoDesk {
public:
    // A fresh desk, named the process's desk, and the record of the office of three.
    void resetFolder();
    QString folder() const { return m_desk->shared(QString()); }
    QString memoFile(const QString &name) const { return m_desk->shared(name + QStringLiteral(".mem")); }
    QString deskDir() const { return m_desk->dir.path(); }

private:
    std::unique_ptr<Desk> m_desk;
};

} // namespace kztest
