#pragma once
// The application's style, and icons read when first drawn. The style is the desktop's own, with
// one difference no one sees: the standard icons that Qt's widgets ask for while they are being
// made, but draw only in rare cases (the arrow of a menu bar too narrow for its menus), are read
// when first drawn. Reading the first such icon makes Qt load every image format plugin it has,
// which would delay the board's first sight for an arrow it hardly ever shows.

#include <QIcon>

#include <functional>

namespace ui {

// Call once, after the application object is made and before any window.
void installStyle();

// An icon that `make` makes when the icon is first drawn or measured (not when it is only asked
// whether it is empty: it never is).
QIcon deferredIcon(std::function<QIcon()> make);

} // namespace ui
