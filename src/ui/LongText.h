#pragma once
// A label whose text may be longer than the label: the text keeps its alignment while it fits;
// one that does not fit is cut at its end with "…" (never at both ends, as a centred label
// would), and the label's tooltip then holds the whole text. The label's text itself stays whole.

class QLabel;

namespace ui {

void showLongTextCut(QLabel *label);
bool showsLongTextCut(const QLabel *label);

// Whether the label's text does not fit it and is shown cut.
bool textCut(const QLabel *label);

} // namespace ui
