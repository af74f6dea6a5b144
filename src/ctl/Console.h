#pragma once
// What kazamiban-ctl prints: lines on standard output and one-line faults on standard error, both
// in UTF-8 with LF line ends whatever the locale or system, so scripts and other systems read the
// same bytes everywhere (a Windows console is written in UTF-16, so it shows the text itself).

#include "board/FileResult.h"

#include <QString>

namespace kz::ctl {

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

void printLine(const QString &line);
// Prints "kazamiban-ctl: <message>" on standard error and returns kExitFailed.
int fail(const QString &message);
// Prints "kazamiban-ctl: <message>" on standard error; the command goes on.
void warn(const QString &message);
// Whether everything printed on standard output has reached it (flushed; false when it could not
// be written, a full disk or a closed pipe).
bool outputWritten();
inline int fail(const kz::FileResult &result) { return fail(result.message()); }
// Prints the fault and the usage text on standard error and returns kExitUsage.
int usageError(const QString &message);

} // namespace kz::ctl
