#pragma once
// Form8 — the message-source editor

#include "ui/Forms.h"

#include <QWidget>

class Form8 : public ui::Form<Form8, QWidget> {
    Q_OBJECT
public:
    Form8(); // Load

protected:
    void onUnload() override;
};
