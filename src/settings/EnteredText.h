#pragma once
// What the settings dialogs and list editors do with a text the user typed before it is stored:
// the file format carries no comma, no leading blank and no double quote inside a text item, and
// code page 932 carries only its own characters. Numbers typed into the options dialog are read
// the way the board has always read them: the leading number of the text.

#include <QString>

namespace settings {

// The text as it will be stored so that it reads back the same: every comma becomes a full stop
// (the board's own rule for destinations), leading blanks are dropped, and a double quote becomes
// the full-width ＂.
QString storableText(const QString &typed);

// Why the text cannot be stored in code page 932 (a Japanese message naming the first character
// that has no code page 932 form), or an empty text when it can.
QString unencodableReason(const QString &text);

// Why a person's name cannot be stored: a character outside code page 932, or one that cannot
// be part of the person's memo file name. An empty text when it can; the empty name is allowed.
QString nameRefusal(const QString &name);

// Why a data folder path cannot be stored as typed (a comma, a double quote or a leading blank
// would not read back from pathfile.dat, a character outside code page 932 cannot be written),
// or an empty text when it can. A path is never rewritten: that would name another folder.
QString folderRefusal(const QString &path);

// The longest leading part of the text that forms a decimal number (blanks ignored, an optional
// sign, digits, one decimal point, an exponent); 0 when the text does not begin with a number.
// "12abc" gives 12, "abc" gives 0, "" gives 0.
double leadingNumber(const QString &text);

// To the nearest whole number, a half to the even neighbour: 2.5 gives 2, 3.5 gives 4.
double nearestInteger(double value);

} // namespace settings
