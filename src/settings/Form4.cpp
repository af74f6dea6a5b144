#include "settings/Form4.h"

#include "board/DataFiles.h"
#include "settings/DialogSupport.h"
#include "settings/EnteredText.h"
#include "ui/BoardLink.h"
#include "ui/Events.h"
#include "ui/Fonts.h"
#include "ui/Saving.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Form4::Form4()
{
    settings::setUpDialog(this, false);

    Label1 = settings::titleLabel(this, QStringLiteral("Label1"),
                                  QStringLiteral("データ保存先のパスを指定して下さい"), 12);
    ui::placeTwips(Label1, 120, 120, 5055, 320);
    Text1 = settings::textBox(this, QStringLiteral("Text1"));
    Text1->setFont(ui::font(ui::kMincho, 9, true));
    ui::placeTwips(Text1, 360, 840, 3735, 270);
    Command1 = settings::button(this, QStringLiteral("Command1"), QStringLiteral("戻る"));
    ui::placeTwips(Command1, 4440, 960, 735, 375);

    ui::onEnter(Text1, [this] { Text1_Enter(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    ui::onEscape(this, [this] { Command1_Click(); });
    Text1->setAccessibleName(Label1->text());

    settings::openAtBoard(this, 5385, 1455, false);
    Text1->setText(kz::boardState().dataFolder);
}

// The board's refresh, switched off while the folder is being chosen, runs again.
void Form4::onUnload() { ui::boardLink().switchRefresh(true); }

// Whenever the dialog becomes the active window the path box has the focus.
bool Form4::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) Text1->setFocus();
    return QWidget::event(e);
}

// Stores the folder as typed with a backslash at its end (an empty text stays empty, the working
// directory), saves it and closes. A folder the file cannot carry back is refused as typed.
void Form4::Text1_Enter()
{
    if (ui::savingFrom(this)) return; // the dialog closes when the save under way ends
    const QString typed = Text1->text();
    if (const QString why = settings::folderRefusal(typed); !why.isEmpty()) {
        settings::tellUser(this, why);
        return;
    }
    kz::BoardState &s = kz::boardState();
    const QString previous = s.dataFolder;
    s.dataFolder = typed;
    if (!s.dataFolder.isEmpty() && !s.dataFolder.endsWith(u'\\')) s.dataFolder += u'\\';
    ui::saveFromWindow(
        this, [](const kz::BoardState &at, const kz::DeskPaths &desk) { return kz::saveDataFolder(at, desk); },
        [this, previous](const kz::FileResult &saved) {
            kz::BoardState &now = kz::boardState();
            if (!saved) {
                now.dataFolder = previous; // the next refresh would read the old folder back anyway
                settings::tellUser(this, saved.message());
                return;
            }
            // A folder that failed to load before is tried again at the next refresh.
            now.personFileMissing = 0;
            close();
        });
}

void Form4::Command1_Click()
{
    ui::boardLink().show();
    close();
}
