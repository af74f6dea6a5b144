#pragma once
// RefreshCache — the board's refresh without re-reading what nobody changed. The refresh reads
// pathfile.dat, the user's memo file and person.dat every few seconds; this keeps, per file, the
// stamp it had when last read (see FileStamp) and reads a file again only when its stamp changed,
// when this desk wrote it since (OwnWrites), or on every tenth timer tick as a safety net. The
// user's memo file is read from the first record not yet scanned, since other desks only append
// to it. What the record holds afterwards is what a full re-read would have put there.

#include "board/BoardState.h"
#include "board/DeskPaths.h"
#include "board/FileResult.h"
#include "board/FileStamp.h"

#include <QString>

namespace kz {

class RefreshCache {
public:
    // What a cached loadPersons did.
    struct PersonsLoad {
        FileResult result;
        bool read = false;    // person.dat was read
        bool changed = false; // personCount, personNames or personPlaces differ from before
    };

    // How often each file was read, for tests and benchmarks.
    struct Reads {
        int dataFolder = 0;
        int persons = 0;
        int memoFull = 0; // the memo file scanned from its first record
        int memoTail = 0; // only the records appended since the last scan
    };

    // A tick of the refresh timer; every tenth one forgets every stamp.
    void timerTick();
    // Forgets every stamp: the next call of each operation reads its file whole.
    void forgetAll();

    // loadDataFolder, loadPersons and countUnread (see DataFiles.h, MemoFile.h), each skipping
    // its file when nothing changed it since the last read through this cache.
    FileResult loadDataFolder(BoardState &s, const DeskPaths &desk);
    PersonsLoad loadPersons(BoardState &s, const DeskPaths &desk);
    void countUnread(BoardState &s, const DeskPaths &desk);

    const Reads &reads() const { return m_reads; }

    // The user's memo file as the last countUnread left it: its whole records and the unread
    // ones among them (both 0 when it could not be read).
    struct MemoCount {
        qint32 records = 0;
        qint32 unread = 0;
    };
    MemoCount memoCount() const;

    // The files the refresh reads, as host paths (empty when there is none, e.g. a memo file
    // whose name cannot be a file name): for a watcher that wants to know when they change.
    QString dataFolderFile(const BoardState &s, const DeskPaths &desk);
    QString personsFile(const BoardState &s, const DeskPaths &desk);
    QString memoFile(const BoardState &s, const DeskPaths &desk);

private:
    // The file's stamp when it was last read (see SeenStamp), its path and this desk's own writes
    // then.
    struct Seen {
        QString path;
        SeenStamp stamp;
        quint64 ownSerial = 0; // OwnWrites serial when it was read

        bool unchanged(const QString &atPath, const FileStamp &now) const;
    };
    // Where the files of the present folder and user lie, worked out again only when the folder,
    // the user or the desk changes.
    struct Paths {
        bool valid = false;
        QString workDir, dataFolder, userName;
        QString pathFile, personsFile, memoFile;
        HostPath pathFileHost, personsFileHost, memoFileHost;
        bool memoUsable = false;
    };

    const Paths &paths(const BoardState &s, const DeskPaths &desk);
    // What a read leaves: the stamp taken before it (on the wall clock and the steady clock), over
    // what was seen of the file before.
    static Seen seen(const Seen &before, const QString &path, const FileStamp &stamp, qint64 takenAtNs,
                     qint64 steadyAtNs, quint64 serial);

    int m_ticks = 0;
    Paths m_paths;
    Seen m_folder;
    QString m_folderValue; // dataFolder as the last read of pathfile.dat left it
    Seen m_persons;
    qint16 m_personCount = 0;
    Seen m_memo;
    qint32 m_memoScanned = 0; // whole records scanned
    qint32 m_memoUnread = 0;  // unread records among them
    Reads m_reads;
};

} // namespace kz
