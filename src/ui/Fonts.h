#pragma once
// The Japanese faces the windows name, and substitutes for them where the host lacks them: on
// Windows the faces themselves, or their English names under a non-Japanese user locale, or
// Yu Gothic / Meiryo / Yu Mincho; elsewhere IPA or Noto CJK (a gothic, a proportional gothic and
// a mincho). The vertical-writing "@ＭＳ Ｐゴシック", which Qt never lists, is ＭＳ Ｐゴシック.

#include <QFont>
#include <QString>

namespace ui {

inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kMincho = QStringLiteral("ＭＳ 明朝");

// Registers substitutes for the three faces (and "@ＭＳ Ｐゴシック"); call once at start.
void installFontSubstitutes();

// The family a face is drawn in on this host: the face itself when installed, else the first
// installed of its substitutes (the face itself when none is).
QString installedFamily(const QString &face);

// A font of the face at the point size, bold or not, for Japanese text.
QFont font(const QString &face, double points, bool bold = false);

} // namespace ui
