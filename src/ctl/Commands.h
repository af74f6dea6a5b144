#pragma once
// The commands of kazamiban-ctl that read and change a desk's shared files: the list of persons,
// a person's destination, and the memo files. Each returns the process's exit code.

#include "ctl/Desk.h"

#include <QString>

namespace kz::ctl {

// persons: one line per person, index TAB name TAB destination.
int runPersons(Desk &desk);

// set NAME DESTINATION: the person's destination, commas turned into full stops, written under
// the shared-folder protocol so that other desks' changes stay.
int runSet(Desk &desk, const QString &name, const QString &destination);

// What memo send stores besides the status, date and time.
struct MemoOptions {
    QString to;
    QString from;
    std::optional<QString> taker; // the desk's userName when not given
    qint16 kind = 0;
    qint16 contact = 0;
    qint16 request = 0;
    QString message;
    bool strict = false; // a text too long for its field is refused instead of cut
};
// memo send: appends an unread memo to the recipient's memo file. A text longer than its field
// is cut, and standard error says which and to what; with strict nothing is sent then. The taker
// defaults to the desk's own name: a parametr.dat that cannot be read is a failure then.
// A name every desk cannot use as a memo file name is refused.
int runMemoSend(Desk &desk, const MemoOptions &memo);

// memo list NAME: one line per whole record of the person's memo file. A missing file prints
// nothing and is not created.
int runMemoList(Desk &desk, const QString &name);

// The index of the person with this name, or -1. A name matches exactly, or else with the blanks
// at the end of both ignored (a hand-edited person.dat may keep them; the name found is the one
// whose memo file its owner's desk reads).
int findPerson(const kz::BoardState &s, const QString &name);

// A text as one printable field: line breaks and other control characters (the NULs that pad a
// field written by another program too) shown as blanks, then trailing blanks removed, so that
// one record stays one line of tab-separated fields.
QString printable(const QString &text);

} // namespace kz::ctl
