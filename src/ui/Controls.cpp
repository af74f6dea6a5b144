/*
 * Gives widgets a background or text colour through their palette, gives labels a one-pixel box
 * border, and keeps label control arrays. A LabelArray holds a vector of label pointers: element 0
 * is made with the array, load(i) copies element 0 into slot i (gaps are null), and unload(i)
 * deletes a slot and nulls it. Each element's mouse presses reach whatever handler the array holds
 * at press time, together with that element's index.
 */
#include "ui/Controls.h"

#include "ui/Events.h"
#include "ui/LongText.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVariant>

namespace ui {

void setBackColor(QWidget *w, const QColor &back)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::Button, back);
    p.setColor(QPalette::Base, back);
    w->setPalette(p);
    // Without autoFillBackground a plain widget leaves its Window role unpainted, so the new
    // background would not show.
    w->setAutoFillBackground(true);
}

void setForeColor(QWidget *w, const QColor &fore)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, fore);
    p.setColor(QPalette::ButtonText, fore);
    p.setColor(QPalette::Text, fore);
    w->setPalette(p);
}

void setSingleBorder(QLabel *label, bool border)
{
    label->setFrameStyle(border ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    label->setLineWidth(1);
}

LabelArray::LabelArray(QWidget *parent, const QString &objectName)
    : m_parent(parent)
{
    auto *zero = new QLabel(parent);
    zero->setObjectName(objectName);
    m_items.push_back(zero);
    hook(zero, 0);
}

QLabel *LabelArray::operator[](int i) const
{
    return exists(i) ? m_items[std::size_t(i)] : nullptr;
}

bool LabelArray::exists(int i) const
{
    return i >= 0 && std::size_t(i) < m_items.size() && m_items[std::size_t(i)] != nullptr;
}

int LabelArray::size() const
{
    // Scans down from the last slot for a loaded one, so null gaps below it still count: with only
    // 0 and 3 loaded the size is 4, and trailing slots that unload nulled are skipped.
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        if (m_items[std::size_t(i)]) return i + 1;
    return 0;
}

QLabel *LabelArray::load(int i)
{
    if (i < 0) return nullptr;
    if (exists(i)) return m_items[std::size_t(i)];
    // Element 0 is never unloaded, since unload refuses i <= 0, so front() always holds a label to
    // copy.
    const QLabel *zero = m_items.front();
    auto *label = new QLabel(m_parent);
    label->setObjectName(zero->objectName());
    label->setFont(zero->font());
    label->setPalette(zero->palette());
    label->setAutoFillBackground(zero->autoFillBackground());
    label->setFrameStyle(zero->frameStyle());
    label->setLineWidth(zero->lineWidth());
    label->setAlignment(zero->alignment());
    label->setWordWrap(zero->wordWrap());
    label->setCursor(zero->cursor());
    label->setProperty("dragCursor", zero->property("dragCursor"));
    label->setGeometry(zero->geometry());
    if (showsLongTextCut(zero)) showLongTextCut(label);
    // The copy sits exactly on element 0 and stays hidden until the caller moves and shows it.
    label->hide();
    // Grows with null slots: load(5) on a one-slot array makes six slots, with 1 to 4 null.
    if (std::size_t(i) >= m_items.size()) m_items.resize(std::size_t(i) + 1, nullptr);
    m_items[std::size_t(i)] = label;
    hook(label, i);
    return label;
}

void LabelArray::unload(int i)
{
    if (i <= 0 || !exists(i)) return;
    // The filter that hook installed is a child of the label, so it is deleted along with the
    // label.
    delete m_items[std::size_t(i)];
    m_items[std::size_t(i)] = nullptr;
}

void LabelArray::onMousePress(std::function<void(int, Qt::MouseButton)> handler)
{
    m_onPress = std::move(handler);
}

// A mouse press on the element goes to the array's handler (whichever is set then) with the
// element's index.
void LabelArray::hook(QLabel *label, int index)
{
    label->setProperty("index", index);
    // The lambda holds a pointer to m_onPress, not a copy, so a handler set after load still
    // applies; the array must therefore outlive its labels' events. Returning false lets the label
    // still receive the press.
    onEvent(label, [handler = &m_onPress, index](QObject *, QEvent *event) {
        if (event->type() == QEvent::MouseButtonPress && *handler)
            (*handler)(index, static_cast<QMouseEvent *>(event)->button());
        return false;
    });
}

} // namespace ui
