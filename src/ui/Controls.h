#pragma once
// Controls the forms are built from: control arrays (element 0 designed, element i created on
// demand as a copy, events carrying the index), and the look of a label the forms share.

#include <QColor>
#include <QLabel>
#include <QString>

#include <functional>
#include <vector>

namespace ui {

// RGB(r, g, b) as the forms give colours.
inline QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

// Sets a widget's background colour (and optionally its text colour) so it paints it.
void setBackColor(QWidget *w, const QColor &back);
void setForeColor(QWidget *w, const QColor &fore);

// A label with a single-line border, or without one.
void setSingleBorder(QLabel *label, bool border);

// A control array of labels. Element 0 is created with the array (the designed element); load(i)
// creates element i as a hidden copy of element 0 (font, colours, border, alignment, drag
// cursor), with objectName equal to element 0's and the dynamic property "index" set to i.
class LabelArray {
public:
    LabelArray(QWidget *parent, const QString &objectName);
    LabelArray(const LabelArray &) = delete;
    LabelArray &operator=(const LabelArray &) = delete;
    QLabel *operator[](int i) const; // nullptr when element i is not loaded
    QLabel *load(int i);             // creates element i (if not there) and returns it
    void unload(int i);              // destroys element i (i > 0)
    int size() const;                // one past the highest loaded index
    bool exists(int i) const;
    // Events of an element carry its index: called on a mouse press with (index, button).
    void onMousePress(std::function<void(int index, Qt::MouseButton button)> handler);

private:
    QWidget *m_parent;
    std::vector<QLabel *> m_items;
    std::function<void(int, Qt::MouseButton)> m_onPress;
    void hook(QLabel *label, int index);
};

} // namespace ui
