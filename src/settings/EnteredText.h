#pragma once
// What the settings dialogs and list editors refuse of a text the user typed (its stored form,
// kz::storableText, is the board's one rule for every entered text): code page 932 carries only its
// own characters, and a name must make a memo file every desk can open. Numbers typed into the
// options dialog are read the way the board has always read them: the leading number of the text.

#include <QString>

namespace settings {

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
