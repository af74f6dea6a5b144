#pragma once
// The memo file of each person: dataFolder + name + ".mem", a plain sequence of 300-byte
// MemoRecords, appended to by any desk and read and changed by its owner's desk. Appends and
// status changes take the file's lock ("<name>.mem.lock"); record numbers count from 1.

#include "board/BoardState.h"
#include "board/Cp932.h"
#include "board/DeskPaths.h"
#include "board/FileResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <type_traits>

namespace kz {

// One memo: 300 bytes, little-endian int16s, blank-padded code page 932 text fields.
struct MemoRecord {
    static constexpr int kSize = 300;
    // Offset and width of each text field.
    static constexpr int kRecipientAt = 2, kRecipientWidth = 20;
    static constexpr int kDateAt = 22, kDateWidth = 12;
    static constexpr int kTimeAt = 34, kTimeWidth = 10;
    static constexpr int kTakerAt = 44, kTakerWidth = 20;
    static constexpr int kKindAt = 64, kContactAt = 66, kRequestAt = 68;
    static constexpr int kCallerAt = 70, kCallerWidth = 30;
    static constexpr int kMessageAt = 100, kMessageWidth = 200;

    qint16 status = 0;  // 1 unread, 0 deleted
    QString recipient;
    QString dateText;
    QString timeText;
    QString taker;
    qint16 kind = 0;    // 0 none, 1 電話, 2 来客, 3 他
    qint16 contact = 0; // 0 none, 1 電話あり, 2 訪問あり
    qint16 request = 0; // 0 none, 1 電話を下さい, 2 再度電話します, 3 再度訪問します
    QString caller;
    QString message;

    // The record's 300 bytes: each text cut to its field (a double-byte character that does not
    // fit whole becomes a blank) and filled with blanks. Fails when a text holds a character code
    // page 932 cannot store; unencodable then names it.
    cp932::EncodeResult toBytes() const;
    // A record from 300 bytes; each text is the field's whole content, trailing blanks included.
    static MemoRecord fromBytes(const char *data);
    // The status of the record stored in these 300 bytes, without reading the rest.
    static qint16 statusOf(const char *data);
};

// The date and the time a memo is stamped with when it is taken, as every desk writes them:
// "2026/12/13" and "9:05:07".
struct MemoStamp {
    QString dateText;
    QString timeText;
};
MemoStamp memoStamp(const QDateTime &at = QDateTime::currentDateTime());

// Each whole record of a memo file's bytes in turn: its number and its 300 bytes. The first
// record of `bytes` has number `first` (a scan that read from the middle of the file); a record cut
// short at the end is no record. A visitor that returns bool stops the walk by returning false.
template <class Visit>
void forEachRecord(const QByteArray &bytes, Visit &&visit, qint32 first = 1)
{
    const qint32 count = qint32(bytes.size() / MemoRecord::kSize);
    for (qint32 i = 0; i < count; ++i) {
        const char *data = bytes.constData() + qsizetype(i) * MemoRecord::kSize;
        if constexpr (std::is_same_v<std::invoke_result_t<Visit &, qint32, const char *>, bool>) {
            if (!visit(first + i, data)) return;
        } else {
            visit(first + i, data);
        }
    }
}

// Where a person's memo file lies, or why the name cannot be one (see unsafeNameReason).
struct MemoPath {
    QString path;
    FileResult error; // ok when path is usable
    bool ok() const { return error.ok; }
};
MemoPath memoFilePath(const BoardState &s, const DeskPaths &desk, const QString &name);

// Sets hasUnread: true when the user's memo file holds a whole record with status 1. A missing
// file has no memos and is not created: only appendMemo creates a memo file. Failures end it
// silently (hasUnread as reached).
void countUnread(BoardState &s, const DeskPaths &desk);

// The unread records of the user's memo file from record `from` (counted from 1) to its last
// whole record, the file opened as countUnread opens it (a missing file: ok, no records). The refresh uses it to read only the
// records appended since its last scan.
struct UnreadScan {
    bool ok = false;    // the file was opened and read
    qint32 records = 0; // whole records in the file
    qint32 unread = 0;  // records with status 1 among those from `from` on
};
UnreadScan scanUnread(const BoardState &s, const DeskPaths &desk, qint32 from);

// Appends the record to the recipient's memo file, under its lock, at the record number taken
// from the file's length (a partial record at the end is written over), and reads it back. When
// the read-back does not show it, the memo is looked for and, if absent, written again, a few
// times; a failure after the memo was written is FileFault::Content ("may not have been sent"),
// which a caller must not simply try again, since the memo may be stored.
FileResult appendMemo(const BoardState &s, const DeskPaths &desk, const QString &recipient,
                      const MemoRecord &record);

struct FindResult {
    enum class Outcome { Found, EndOfFile, Failed };
    Outcome outcome = Outcome::Failed;
    qint32 lastRead = 0; // the found record's number, or the last record read; 0 when none
    MemoRecord record;   // when found
};
// The first whole record of the user's memo file with status 1 and a number above `after`; a
// missing file is the end of file with no record read.
FindResult findNextUnread(const BoardState &s, const DeskPaths &desk, qint32 after);

// Marks record n of the user's memo file deleted (status 0), under the file's lock. A record past
// the end of the file changes nothing and is reported.
FileResult deleteMemo(const BoardState &s, const DeskPaths &desk, qint32 n);
// Sets every whole record of the user's memo file to unread, under the file's lock; a missing
// file has nothing to restore.
FileResult restoreAllMemos(const BoardState &s, const DeskPaths &desk);
// Deletes the user's memo file.
FileResult deleteAllMemos(const BoardState &s, const DeskPaths &desk);

// The same on the process's record and desk.
void countUnread();
FileResult appendMemo(const QString &recipient, const MemoRecord &record);
FindResult findNextUnread(qint32 after);
FileResult deleteMemo(qint32 n);
FileResult restoreAllMemos();
FileResult deleteAllMemos();

// Test seam: the next `count` read-backs of an appended memo fail, as on a share whose view lags
// behind its writes; `pauseMs` is the pause between tries (below 0: the real one).
void setMemoReadBackFaultsForTesting(int count, int pauseMs = -1);

} // namespace kz
