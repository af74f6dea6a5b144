#include "settings/Form6.h"

#include "board/DataFiles.h"
#include "board/LayoutSettings.h"
#include "board/LineFormat.h"
#include "settings/DialogSupport.h"
#include "settings/EnteredText.h"
#include "ui/BoardLink.h"
#include "ui/Controls.h"
#include "ui/Events.h"
#include "ui/Fonts.h"
#include "ui/MessageBox.h"
#include "ui/Saving.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

const QString kNameCaption = QStringLiteral("あなたの名前");

// Tops of the labels and boxes, one line per setting and the name last.
constexpr std::array<double, 6> kLineTop{720, 1080, 1560, 1920, 2280, 2760};

} // namespace

Form6::Form6()
{
    settings::setUpDialog(this, false);

    Label[0] = settings::titleLabel(this, QStringLiteral("Label1"), QStringLiteral("オプション"), 14.25);
    ui::placeTwips(Label[0], 240, 120, 2175, 360);
    for (int i = 0; i < 6; ++i) {
        const QString caption = i < 5 ? QString::fromUtf16(kz::layoutSettings()[i].caption) : kNameCaption;
        QLabel *l = settings::label(this, QStringLiteral("Label%1").arg(i + 2), caption);
        ui::setBackColor(l, ui::rgb(255, 224, 192));
        ui::setSingleBorder(l, true);
        l->setFont(ui::font(ui::kMincho, i < 4 ? 9.75 : 9));
        // The name takes the room its caption leaves: a name of ten full-width characters shows
        // whole, as it must match the board exactly.
        ui::placeTwips(l, 480, kLineTop[i], i < 5 ? 2535 : 1335, 255);
        Label[i + 1] = l;

        QLineEdit *box = settings::textBox(this, QStringLiteral("Text%1").arg(i + 1));
        box->setFont(ui::font(ui::kMincho, i < 5 ? 9.75 : 9));
        box->setAlignment(i < 5 ? Qt::AlignRight : Qt::AlignCenter);
        if (i < 5)
            ui::placeTwips(box, 3360, kLineTop[i], 800, 285);
        else
            ui::placeTwips(box, 1920, kLineTop[i], 2240, 270);
        box->setAccessibleName(caption);
        ui::onEnter(box, [this, i] { Text_Enter(i); });
        Text[i] = box;
    }
    Command2 = settings::button(this, QStringLiteral("Command2"), QStringLiteral("書込み"));
    ui::placeTwips(Command2, 2040, 3240, 855, 375);
    Command2->hide();
    Command1 = settings::button(this, QStringLiteral("Command1"), QStringLiteral("戻る"));
    ui::placeTwips(Command1, 3720, 3240, 615, 375);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    ui::onEscape(this, [this] { Command1_Click(); });

    // Tab visits the first four boxes, the back and write buttons, then the font size and name.
    setTabOrder(Text[0], Text[1]);
    setTabOrder(Text[1], Text[2]);
    setTabOrder(Text[2], Text[3]);
    setTabOrder(Text[3], Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Text[4]);
    setTabOrder(Text[4], Text[5]);

    settings::openAtBoard(this, 4600, 4100, false);
    for (int i = 0; i < 6; ++i) fillBox(i);
    Text[0]->setFocus();
}

void Form6::fillBox(int i)
{
    const kz::BoardState &s = kz::boardState();
    if (i == 5)
        Text[i]->setText(s.userName);
    else
        Text[i]->setText(kz::numberText(kz::layoutSettings()[i].value(s)));
}

void Form6::Text_Enter(int i)
{
    kz::BoardState &s = kz::boardState();
    if (i == 5) {
        const QString name = kz::storableText(Text[i]->text());
        if (const QString why = settings::nameRefusal(name); !why.isEmpty()) {
            settings::tellUser(this, why);
            return;
        }
        s.userName = name;
        Text[i]->setText(name);
    } else {
        const kz::LayoutSetting &setting = kz::layoutSettings()[i];
        double value = settings::leadingNumber(Text[i]->text());
        if (setting.isInteger()) value = settings::nearestInteger(value);
        if (!setting.usable(value)) {
            settings::tellUser(this, QStringLiteral("「%1」には %2を入れて下さい。\r\n元の値のままにします。")
                                         .arg(Label[i + 1]->text(), setting.rangeText()));
            fillBox(i);
            Text[i]->selectAll();
            Text[i]->setFocus();
            return;
        }
        setting.setValue(s, value);
    }
    Command2->show();
    if (i < 5)
        Text[i + 1]->setFocus();
    else
        Command2->setFocus();
}

// Write: all six values to parametr.dat, whether changed here or not; a failed write keeps the
// dialog open so that nothing typed is lost.
void Form6::Command2_Click()
{
    if (ui::savingFrom(this) || !confirmNameOffBoard()) return;
    ui::saveFromWindow(
        this, [](const kz::BoardState &at, const kz::DeskPaths &desk) { return kz::saveSettings(at, desk); },
        [this](const kz::FileResult &saved) {
            if (!saved) {
                settings::tellUser(this, saved.message());
                return;
            }
            ui::boardLink().show();
            close();
        });
}

// Memos reach the user by this name only: a name that the loaded person.dat does not hold is
// told and saved only when the user says so. Before a shared folder is found (the first start)
// there is nothing to hold it against.
bool Form6::confirmNameOffBoard()
{
    const kz::BoardState &s = kz::boardState();
    if (s.personFileMissing || !ui::boardLink().window()) return true;
    const int count = std::clamp<int>(s.personCount, 0, kz::kListCapacity);
    for (int i = 0; i < count; ++i)
        if (s.personNames[std::size_t(i)] == s.userName) return true;
    const int answer = ui::messageBox(
        QStringLiteral("「%1」という名前は案内板にありません。\r\n"
                       "このままでは、あなたあての伝言が届きません。\r\n"
                       "このまま書き込みますか？")
            .arg(s.userName),
        ui::Buttons::OkCancel, QString(), ui::Icon::Warning, this);
    if (answer == ui::kOk) return true;
    Text[5]->selectAll();
    Text[5]->setFocus();
    return false;
}

void Form6::Command1_Click()
{
    ui::boardLink().show();
    close();
}
