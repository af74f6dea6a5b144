#include "board/FileResult.h"

namespace kz {

QString FileResult::message() const
{
    if (ok) return {};
    if (line > 0)
        return QStringLiteral("%1 の %2 行目を読めません: %3").arg(path).arg(line).arg(reason);
    return QStringLiteral("%1: %2").arg(path, reason);
}

} // namespace kz
