#pragma once
// Form5 — the destination editor: the presets of the destination palette (place.dat).

#include "settings/ListEditor.h"
#include "ui/Forms.h"

class Form5 : public ui::Form<Form5, settings::ListEditor> {
    Q_OBJECT
public:
    Form5(); // Load
};
