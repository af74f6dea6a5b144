#pragma once
// Form2 — the destination palette under the board: every destination preset as a label, to be
// dragged onto a person's destination on the board.

#include "ui/Controls.h"
#include "ui/FocusFrame.h"
#include "ui/Forms.h"

#include <QWidget>

#include <memory>

class Form2 : public ui::Form<Form2, QWidget> {
    Q_OBJECT
public:
    Form2(); // Load: builds the palette from the presets and the settings
    ~Form2() override;

    // A key the board passes on: the arrow keys, Home and End choose a preset (the first key the
    // first one), Enter puts the chosen one on the board's keyboard cursor cell as a drop does.
    void key(int key);

protected:
    void onUnload() override;

private:
    std::unique_ptr<ui::LabelArray> m_labels; // Label1, one per preset
    void pressPreset(int index);
    int m_presets = 0;
    int m_chosen = -1;                // the preset chosen by keys; none before the first key
    ui::CursorMark *m_mark = nullptr; // its mark
};
