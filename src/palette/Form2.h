#pragma once
// Form2 — the destination palette under the board: every destination preset as a label, to be
// dragged onto a person's destination on the board.

#include "ui/Controls.h"
#include "ui/Forms.h"

#include <QWidget>

#include <memory>

class Form2 : public ui::Form<Form2, QWidget> {
    Q_OBJECT
public:
    Form2(); // Load: builds the palette from the presets and the settings
    ~Form2() override;

protected:
    void onUnload() override;

private:
    std::unique_ptr<ui::LabelArray> m_labels; // Label1, one per preset
    void pressPreset(int index);
};
