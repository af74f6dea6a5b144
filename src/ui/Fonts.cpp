#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace ui {

namespace {

const QStringList kGothicSubstitutes = {
    QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"), QStringLiteral("IPAexGothic"),
    QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP"),
};
const QStringList kPGothicSubstitutes = {
    QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"), QStringLiteral("IPAexGothic"),
    QStringLiteral("Noto Sans CJK JP"),
};
const QStringList kMinchoSubstitutes = {
    QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝"), QStringLiteral("IPAexMincho"),
    QStringLiteral("Noto Serif CJK JP"),
};

void substituteWhereMissing(const QString &face, const QStringList &substitutes)
{
    if (!QFontDatabase::hasFamily(face)) QFont::insertSubstitutions(face, substitutes);
}

// The family a window's face is drawn in: the face itself where the host has it, else the first
// installed substitute. Naming that family directly spares every font of a missing face the
// host's own fallback search, most of the cost of showing the first window.
QString installedFamily(const QString &face)
{
    static QHash<QString, QString> resolved;
    const auto known = resolved.constFind(face);
    if (known != resolved.constEnd()) return *known;
    QString family = face;
    if (!QFontDatabase::hasFamily(face)) {
        for (const QString &substitute : QFont::substitutes(face)) {
            if (QFontDatabase::hasFamily(substitute)) {
                family = substitute;
                break;
            }
        }
    }
    resolved.insert(face, family);
    return family;
}

} // namespace

void installFontSubstitutes()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    substituteWhereMissing(kGothic, kGothicSubstitutes);
    substituteWhereMissing(kPGothic, kPGothicSubstitutes);
    substituteWhereMissing(kMincho, kMinchoSubstitutes);
    // The board window's own font is the vertical-writing form of the proportional gothic.
    substituteWhereMissing(QStringLiteral("@") + kPGothic, kPGothicSubstitutes);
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
