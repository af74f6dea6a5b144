#pragma once
// The Japanese faces the windows name, and substitutes for them where the host lacks them
// (IPA or Noto CJK: a gothic, a proportional gothic and a mincho).

#include <QFont>
#include <QString>

namespace ui {

inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kMincho = QStringLiteral("ＭＳ 明朝");

// Registers substitutes for the three faces (and "@ＭＳ Ｐゴシック"); call once at start.
void installFontSubstitutes();

// A font of the face at the point size, bold or not, for Japanese text.
QFont font(const QString &face, double points, bool bold = false);

} // namespace ui
