#include "ctl/Console.h"
#include "ctl/CtlArgs.h"

#include "board/HostFiles.h"

#include <cstdio>

namespace kz::ctl {

namespace {

void write(FILE *stream, const QString &text)
{
    kz::writeStandardStream(stream, text);
}

// A fault message stays on one line even when a file or person name holds a line break.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

void printLine(const QString &line)
{
    write(stdout, line + QLatin1Char('\n'));
}

void warn(const QString &message)
{
    write(stderr, QStringLiteral("kazamiban-ctl: ") + oneLine(message) + QLatin1Char('\n'));
}

int fail(const QString &message)
{
    warn(message);
    return kExitFailed;
}

bool outputWritten()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int usageError(const QString &message)
{
    write(stderr, QStringLiteral("kazamiban-ctl: ") + oneLine(message) + QLatin1String("\n\n")
                      + usageText());
    return kExitUsage;
}

} // namespace kz::ctl
