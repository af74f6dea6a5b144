#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace ui {

namespace {

// In the order they are tried: the face's English name (what Windows lists under a user locale
// other than Japanese), the faces of newer Windows, then those of Linux distributions.
const QStringList kGothicSubstitutes = {
    QStringLiteral("MS Gothic"), QStringLiteral("BIZ UDGothic"), QStringLiteral("Yu Gothic"), QStringLiteral("Meiryo"),
    QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"), QStringLiteral("IPAexGothic"),
    QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP"),
};
const QStringList kPGothicSubstitutes = {
    QStringLiteral("MS PGothic"), QStringLiteral("Yu Gothic"), QStringLiteral("Meiryo"),
    QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"), QStringLiteral("IPAexGothic"),
    QStringLiteral("Noto Sans CJK JP"),
};
const QStringList kMinchoSubstitutes = {
    QStringLiteral("MS Mincho"), QStringLiteral("Yu Mincho"),
    QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝"), QStringLiteral("IPAexMincho"),
    QStringLiteral("Noto Serif CJK JP"),
};

// Whether the family is installed. Looked up in the list of installed families, once per name:
// QFontDatabase::hasFamily() asks the host's font configuration to resolve the name as an alias
// on every call, which for the dozen names looked up at start cost more than the rest of the
// board window together. On Windows it is kept, since there a face's English and localized
// names are aliases of one another.
bool installed(const QString &family)
{
#ifdef Q_OS_WIN
    return QFontDatabase::hasFamily(family);
#else
    static const QSet<QString> families = [] {
        QSet<QString> names;
        for (const QString &name : QFontDatabase::families()) names.insert(name.toCaseFolded());
        return names;
    }();
    return families.contains(family.toCaseFolded());
#endif
}

void substituteWhereMissing(const QString &face, const QStringList &substitutes)
{
    if (!installed(face)) QFont::insertSubstitutions(face, substitutes);
}

} // namespace

// Naming the installed family directly spares every font of a missing face the host's own
// fallback search, most of the cost of showing the first window.
QString installedFamily(const QString &face)
{
    installFontSubstitutes();
    static QHash<QString, QString> resolved;
    const auto known = resolved.constFind(face);
    if (known != resolved.constEnd()) return *known;
    QString family = face;
    if (!installed(face)) {
        for (const QString &substitute : QFont::substitutes(face)) {
            if (installed(substitute)) {
                family = substitute;
                break;
            }
        }
    }
    resolved.insert(face, family);
    return family;
}

void installFontSubstitutes()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    substituteWhereMissing(kGothic, kGothicSubstitutes);
    substituteWhereMissing(kPGothic, kPGothicSubstitutes);
    substituteWhereMissing(kMincho, kMinchoSubstitutes);
    // The board window's own font is the vertical-writing form of the proportional gothic, a face
    // Qt does not list even where Windows has it: the proportional gothic itself stands in.
    substituteWhereMissing(QStringLiteral("@") + kPGothic, QStringList{kPGothic} + kPGothicSubstitutes);
}

QFont font(const QString &face, double points, bool bold)
{
    installFontSubstitutes();
    QFont f(installedFamily(face));
    // A size the settings cannot mean (0 or below) keeps the designed 9.75 points.
    f.setPointSizeF(points > 0 ? points : 9.75);
    f.setBold(bold);
    return f;
}

} // namespace ui
