#pragma once
// Form3 — the names editor

#include "ui/Forms.h"

#include <QWidget>

class Form3 : public ui::Form<Form3, QWidget> {
    Q_OBJECT
public:
    Form3(); // Load

protected:
    void onUnload() override;
};
