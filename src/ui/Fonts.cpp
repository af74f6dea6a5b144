#include "ui/Fonts.h"

#include <QFontDatabase>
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
    QFont f(face);
    // A size the settings cannot mean (0 or below) keeps the designed 9.75 points.
    f.setPointSizeF(points > 0 ? points : 9.75);
    f.setBold(bold);
    return f;
}

} // namespace ui
