#pragma once
// Form3 — the names editor: the persons on the board (person.dat, shared by every desk).

#include "settings/ListEditor.h"
#include "ui/Forms.h"

class Form3 : public ui::Form<Form3, settings::ListEditor> {
    Q_OBJECT
public:
    Form3(); // Load
};
