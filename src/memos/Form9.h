#pragma once
// Form9 — the message-source palette beside the memo window: one label per preset caller, to be
// dragged onto the memo's caller box.

#include "ui/Forms.h"

#include <QWidget>

#include <memory>

namespace ui {
class LabelArray;
}

class Form9 : public ui::Form<Form9, QWidget> {
    Q_OBJECT
public:
    Form9(); // Load: builds and places the labels
    ~Form9() override;

protected:
    void onUnload() override;

private:
    std::unique_ptr<ui::LabelArray> Label1;
};
