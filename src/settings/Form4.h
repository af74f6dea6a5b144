#pragma once
// Form4 — the data folder dialog: where the shared folder with person.dat and the memo files is.

#include "ui/Forms.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class Form4 : public ui::Form<Form4, QWidget> {
    Q_OBJECT
public:
    Form4(); // Load

protected:
    void onUnload() override;
    bool event(QEvent *e) override;

private:
    void Text1_Enter();
    void Command1_Click();

    QLabel *Label1;
    QLineEdit *Text1;
    QPushButton *Command1;
};
