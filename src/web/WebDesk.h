#pragma once
// The board as kazamiban-web reads and changes it: one more desk on the shared folder, working
// through the board layer's operations and its shared-folder protocol (locks, re-read before
// write, only its own change applied), and the place where the web's requests become the board's
// file operations. Each call reads what it needs afresh; nothing is kept between calls, so any
// number of desks may change the files meanwhile. Answers are JSON, with the HTTP status the
// server gives them. Runs on the server's file thread, never on the network's.

#include "web/ApiRequests.h"

#include "board/BoardState.h"
#include "board/DeskPaths.h"
#include "board/FileResult.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kz::web {

struct Reply {
    int status = 200;
    QByteArray json;
};

// A reply with a Japanese reason: {"error": "..."}.
Reply errorReply(int status, const QString &reason);

// One line of the log of writes made through the web: what, by which account, for whom.
using WriteLog = std::function<void(const QString &account, const QString &what, const QString &whose)>;

class WebDesk {
public:
    // sharedDir: the folder of person.dat and the memo files; deskDir: the desk whose place.dat
    // and denmoto.dat the page offers (may be empty).
    WebDesk(const QString &sharedDir, const QString &deskDir, WriteLog log);

    QString sharedDir() const { return m_dataFolder; }
    // The files whose change the event streams report.
    QString personFile() const;
    QString memoFile(const QString &account) const;

    // GET /api/board for the account: {"me","unread","persons":[{"index","name","destination"}]}.
    Reply board(const QString &account) const;
    // The same over person.dat as already read into `persons` (loadBoard), so that one read
    // serves every account.
    Reply board(const QString &account, const kz::BoardState &persons) const;
    // The account's unread memos, or -1 when they cannot be counted.
    int unread(const QString &account) const;
    Reply presets() const;
    Reply setDestination(const QString &account, int index, const DestinationBody &body) const;
    Reply memos(const QString &account) const;
    Reply sendMemo(const QString &account, const MemoBody &body) const;
    Reply deleteMemo(const QString &account, qint32 record) const;
    Reply restoreAll(const QString &account) const;

    // Whether the account's name is on the board now.
    bool onBoard(const QString &account) const;

    // Reads person.dat of the shared folder into s, trying again a few times.
    kz::FileResult loadBoard(kz::BoardState &s) const;

private:
    kz::DeskPaths m_desk;
    QString m_dataFolder; // ends in '/'
    WriteLog m_log;
};

} // namespace kz::web
