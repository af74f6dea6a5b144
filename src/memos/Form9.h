#pragma once
// Form9 — the message-source palette beside the memo window

#include "ui/Forms.h"

#include <QWidget>

class Form9 : public ui::Form<Form9, QWidget> {
    Q_OBJECT
public:
    Form9(); // Load

protected:
    void onUnload() override;
};
