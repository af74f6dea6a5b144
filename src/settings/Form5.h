#pragma once
// Form5 — the destination editor

#include "ui/Forms.h"

#include <QWidget>

class Form5 : public ui::Form<Form5, QWidget> {
    Q_OBJECT
public:
    Form5(); // Load

protected:
    void onUnload() override;
};
