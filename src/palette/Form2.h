#pragma once
// Form2 — the destination palette under the board

#include "ui/Forms.h"

#include <QWidget>

class Form2 : public ui::Form<Form2, QWidget> {
    Q_OBJECT
public:
    Form2(); // Load

protected:
    void onUnload() override;
};
