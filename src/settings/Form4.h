#pragma once
// Form4 — the data folder dialog

#include "ui/Forms.h"

#include <QWidget>

class Form4 : public ui::Form<Form4, QWidget> {
    Q_OBJECT
public:
    Form4(); // Load

protected:
    void onUnload() override;
};
