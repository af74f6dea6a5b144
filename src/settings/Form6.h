#pragma once
// Form6 — the options dialog

#include "ui/Forms.h"

#include <QWidget>

class Form6 : public ui::Form<Form6, QWidget> {
    Q_OBJECT
public:
    Form6(); // Load

protected:
    void onUnload() override;
};
