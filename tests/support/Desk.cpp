/*
 * Sets up a desk on disk for tests that run the board in this process. The constructor makes the
 * shared folder, names this desk as the process's desk and starts the board's record afresh. The
 * writers put the board's files into the desk or its shared folder as byte images built by Files.
 * reset() empties everything and writes back the least the board window needs to start. MemoDesk
 * swaps in a fresh Desk and fills the record as the memo windows read it.
 */
#include "support/Desk.h"

#include "board/BoardState.h"
#include "board/DataFiles.h"
#include "support/FileWork.h"

#include <QDir>

namespace kztest {

// With no folder given, m_share is the absolute "share/" inside the temporary dir, while m_typed
// keeps the relative "share\" that pathfile.dat holds on a desk; a given folder is used for both
// unchanged.
Desk::Desk(const QString &sharedFolder)
    : m_share(sharedFolder.isEmpty() ? dir.filePath(QStringLiteral("share/")) : sharedFolder),
      m_typed(sharedFolder.isEmpty() ? QStringLiteral("share\\") : sharedFolder)
{
    // mkpath succeeds when the folder already exists, so a prepared folder on a share is taken as
    // it is.
    QDir().mkpath(m_share);
    // The desk is named before the record is reset, so the fresh record belongs to this desk.
    kz::setProcessDesk(paths());
    kz::boardState() = kz::BoardState{};
}

void Desk::writeLocalFiles(const QStringList &places, const QStringList &sources, const QString &userName) const
{
    writeBytes(local(QStringLiteral("pathfile.dat")), lines({m_typed}));
    writeBytes(local(QStringLiteral("parametr.dat")), parametrDat(userName));
    writeBytes(local(QStringLiteral("place.dat")), listDat(places));
    writeBytes(local(QStringLiteral("denmoto.dat")), listDat(sources));
}

void Desk::writePersons(const QList<Person> &persons) const
{
    writeBytes(shared(QStringLiteral("person.dat")), personDat(persons));
}

QByteArray Desk::personFile() const
{
    return readBytes(shared(QStringLiteral("person.dat")));
}

void Desk::reset() const
{
    // The board's file work ends first: the last of it lets go of the shared folder (the file
    // watch's end), and Windows cannot make a folder again while one removed is still watched.
    if (!fileWorkDone()) qWarning("the board's file work did not end before the desk was reset");
    QDir work(dir.path());
    // Hidden entries are removed too; NoDotAndDotDot keeps the loop off the folder itself and its
    // parent.
    for (const QFileInfo &entry : work.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
            work.remove(entry.fileName());
    }
    // The loop removed the shared folder when it lies inside the desk, so it is made again.
    QDir().mkpath(m_share);
    kz::boardState() = kz::BoardState{};
    // Unlike a desk written by writeLocalFiles, the record and pathfile.dat name the shared folder
    // by its absolute path, not the typed "share\".
    kz::boardState().dataFolder = shared(QString());
    writeBytes(local(QStringLiteral("pathfile.dat")), lines({shared(QString())}));
    // A person.dat holding only the count line " 0 ".
    writeBytes(shared(QStringLiteral("person.dat")), lines({integer(0)}));
}

std::unique_ptr<QTemporaryDir> Desk::otherDesk(const QString &userName, const QString &folder) const
{
    auto other = std::make_unique<QTemporaryDir>();
    // With no folder given, the other desk names this desk's absolute shared folder.
    writeBytes(other->filePath(QStringLiteral("pathfile.dat")), lines({folder.isEmpty() ? shared(QString()) : folder}));
    writeBytes(other->filePath(QStringLiteral("parametr.dat")), parametrDat(userName));
    return other;
}

void MemoDesk::resetFolder()
{
    // The new Desk is built before the old one is released, so the new desk is already the
    // process's desk when the old temporary folder goes.
    m_desk = std::make_unique<Desk>();
    kz::BoardState &s = kz::boardState();
    s.dataFolder = folder();
    s.personCount = 3;
    s.personNames[0] = QStringLiteral("山田");
    s.personNames[1] = QStringLiteral("佐藤");
    s.personNames[2] = QStringLiteral("鈴木");
    s.userName = QStringLiteral("佐藤");
    // Narrower than the 1000 that parametrDat writes by default.
    s.cellWidth = 600;
    s.cellHeight = 300;
    s.boardColumns = 10;
}

} // namespace kztest
