#pragma once
// Files as bytes for the tests: read and written whole, the board's text files built line by line
// as the board stores them (code page 932, CR LF after every line), person.dat and the list files,
// memo records, and the byte fixtures of tests/data. What the board writes is compared as bytes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace kztest {

// What readBytes gives for a file that cannot be read: a missing file compares unequal to an
// empty one.
inline const QByteArray kMissing("<missing>");

QByteArray readBytes(const QString &path);
// Writes the file whole; the test fails when it cannot.
void writeBytes(const QString &path, const QByteArray &bytes);

// The text in code page 932.
QByteArray sjis(const QString &text);
// A text file of the board: each item a line in code page 932, ended by CR LF.
QByteArray lines(const QStringList &items);
// An integer item as the board writes it: " 5 ", "-3 ".
QString integer(int value);

using Person = std::pair<QString, QString>; // name, destination
QByteArray personDat(const QList<Person> &persons);
QByteArray personDat(const QStringList &names, const QStringList &places);
// place.dat or denmoto.dat: the count, then one line per entry.
QByteArray listDat(const QStringList &entries);
// parametr.dat: ten cells to a row, five presets to a palette column, cells of `cellWidth` x 300
// twips, a 10-point font and the user's name.
QByteArray parametrDat(const QString &userName, int cellWidth = 1000);

// The bytes cut to the width and filled up with blanks: a text field of a memo record.
QByteArray padded(QByteArray bytes, int width);

// A byte fixture of tests/data.
QByteArray fixture(const QString &name);

// A little-endian int16 of a memo record, and the status of record n (from 1) of a memo file.
qint16 int16At(const QByteArray &bytes, qsizetype at);
qint16 statusOf(const QString &memoFile, int n);
// Appends records with these statuses for 佐藤, taken by 山田; record n has the caller "rec<n>".
void writeRecords(const QString &memoFile, std::initializer_list<qint16> statuses, qint16 kind = 0,
                  qint16 contact = 0, qint16 request = 0);

} // namespace kztest
