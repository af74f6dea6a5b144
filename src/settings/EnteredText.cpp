#include "settings/EnteredText.h"

#include "board/Cp932.h"
#include "board/DeskPaths.h"

#include <cmath>

namespace settings {

namespace {
// A typed number ignores blanks and tabs wherever they stand.
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
} // namespace

QString nameRefusal(const QString &name)
{
    if (QString why = kz::cp932::unstorableReason(name); !why.isEmpty()) return why;
    if (name.isEmpty()) return {};
    if (QString why = kz::memoNameFault(name); !why.isEmpty())
        return QStringLiteral("%1。別の書き方にして下さい。").arg(why);
    return {};
}

QString folderRefusal(const QString &path)
{
    if (path.startsWith(u' '))
        return QStringLiteral("パスの先頭に空白は使えません。");
    if (path.contains(u','))
        return QStringLiteral("パスに「,」（カンマ）は使えません。");
    if (path.contains(u'"'))
        return QStringLiteral("パスに「\"」（二重引用符）は使えません。");
    return kz::cp932::unstorableReason(path);
}

double leadingNumber(const QString &text)
{
    QByteArray s;
    for (QChar c : text) {
        if (isBlank(c)) continue;
        if (c.unicode() > 0x7F) break; // nothing beyond ASCII belongs to a number
        s.append(char(c.unicode()));
    }
    // sign, digits with at most one decimal point, then an exponent only when digits follow it
    qsizetype i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            ++digits;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return 0;
    qsizetype end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            end = j;
        }
    }
    return s.left(end).toDouble(); // C locale: the decimal point is always a full stop
}

double nearestInteger(double value) { return std::nearbyint(value); }

} // namespace settings
