#pragma once
// Form9 — the message-source palette beside the memo window: one label per preset caller, to be
// dragged onto the memo's caller box.

#include "ui/Forms.h"

#include <QWidget>

#include <memory>

namespace ui {
class LabelArray;
class CursorMark;
}

class Form9 : public ui::Form<Form9, QWidget> {
    Q_OBJECT
public:
    Form9(); // Load: builds and places the labels
    ~Form9() override;

protected:
    void onUnload() override;

private:
    // The arrow keys, Home and End choose a source, Enter puts it into the memo's caller box as a
    // drop does, Esc closes the palette as the list button does.
    bool key(int key);
    std::unique_ptr<ui::LabelArray> Label1;
    int m_count = 0;
    int m_chosen = -1;
    ui::CursorMark *m_mark = nullptr;
};
