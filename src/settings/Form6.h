#pragma once
// Form6 — the options dialog: the board's five layout settings and the user's own name.

#include "ui/Forms.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

class Form6 : public ui::Form<Form6, QWidget> {
    Q_OBJECT
public:
    Form6(); // Load

private:
    // Enter in box i (0 for Text1): takes its value into the board's record, shows the write
    // button and moves the focus on.
    void Text_Enter(int i);
    void Command1_Click();
    void Command2_Click();
    bool confirmNameOffBoard();
    void fillBox(int i);

    std::array<QLabel *, 7> Label{}; // Label1 .. Label7 at 0 .. 6
    std::array<QLineEdit *, 6> Text{}; // Text1 .. Text6 at 0 .. 5
    QPushButton *Command1;
    QPushButton *Command2;
};
