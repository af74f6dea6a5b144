#pragma once
// Form7 — the message memo window

#include "ui/Forms.h"

#include <QWidget>

class Form7 : public ui::Form<Form7, QWidget> {
    Q_OBJECT
public:
    Form7(); // Load

protected:
    void onUnload() override;
};
