#pragma once
// DeskCheck — the administrator's inspection of one desk and its shared folder: every local
// file, person.dat and every memo file is read (never created or changed) and each fault is
// listed with its file and line or record.

#include "ctl/Desk.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kz::ctl {

struct Problem {
    enum class Where { File, Line, Record };
    QString path;
    Where where = Where::File;
    int at = 0; // line or record number, from 1
    QString reason;

    // "<path> 3 行目: <reason>", "<path> 2 件目: <reason>" or "<path>: <reason>".
    QString text() const;
};

class DeskCheck {
public:
    explicit DeskCheck(const Desk &desk) : m_desk(desk) {}

    // Runs every check; the faults found are in problems(), in file order.
    void run();
    const QList<Problem> &problems() const { return m_problems; }

private:
    void checkLocalFiles();
    void checkLayout(const QString &path);
    void checkPersonFile();
    void checkUserName();
    void checkMemoFiles();
    void checkMemoFile(const QString &path);
    // Reads a file that exists; reports and returns false when it cannot be read.
    bool readExisting(const QString &path, QByteArray &bytes);
    // Faults any line may hold: bytes that are no code page 932 text; and in the lines that
    // hold text items (isTextLine), a comma or a leading double quote that the reader would
    // take for a delimiter.
    template <typename IsTextLine>
    void checkLines(const QString &path, const QByteArray &bytes, IsTextLine isTextLine);
    // A list file whose count covers fewer lines than it holds.
    void checkUnreadLines(const QString &path, const QByteArray &bytes, int usedLines);
    // Whether a person of exactly this name is on the board (the board opens name + ".mem").
    bool isOnBoard(const QString &name) const;
    void addLoadResult(const kz::FileResult &result);
    void add(const QString &path, Problem::Where where, int at, const QString &reason);

    const Desk &m_desk;
    kz::BoardState m_local;   // what the local files load into
    kz::BoardState m_persons; // what person.dat loads into
    bool m_personsLoaded = false;
    QList<Problem> m_problems;
};

// The lines of a text file as the board's reader sees them: CR LF, CR or LF ends a line.
QList<QByteArray> splitLines(const QByteArray &bytes);

} // namespace kz::ctl
