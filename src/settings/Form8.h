#pragma once
// Form8 — the message-source editor: the callers of the message-source palette (denmoto.dat).

#include "settings/ListEditor.h"
#include "ui/Forms.h"

class Form8 : public ui::Form<Form8, settings::ListEditor> {
    Q_OBJECT
public:
    Form8(); // Load
};
