#pragma once
// Form7 — the message memo window: a telephone and visitor message pad. Compose mode takes a
// memo for a colleague and appends it to their memo file; view mode shows one of the user's own
// memos with a delete button.

#include "ui/Forms.h"

#include <QWidget>

#include <array>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class MemoTextBox;
namespace kz {
struct MemoRecord;
}

class Form7 : public ui::Form<Form7, QWidget> {
    Q_OBJECT
public:
    Form7(); // Load: the compose-mode set-up

    // View mode: fills the window from a stored memo and shows its cancel and delete buttons.
    void showMemo(const kz::MemoRecord &memo);

    // A memo that was not sent after its window went: the memo window opens again in compose
    // mode holding it, and a box under the header of every unsent memo says why.
    static void composeAgain(const kz::MemoRecord &memo, const QString &why);

    // A message source taken from its palette (dragged onto the caller box, or chosen by keys):
    // it fills the caller box and the palette closes.
    void takeSource(QLabel *source);
    // The palette closed by Esc, as the list button closes it; the window takes the keys again.
    void closeSourcePalette();

    // The memo as the window holds it now, ready to be appended.
    kz::MemoRecord composedMemo() const;

signals:
    // The memo was stored, and the window closed: memo mode ended.
    void sent();
    // ｷｬﾝｾﾙ closed the window: memo mode ended, the memo shown (if any) stays unread.
    void cancelled();

protected:
    void onUnload() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setUpCompose();
    void fitDateAndTime();
    void fitRecipient();
    void nameLabels();
    void fillFrom(const kz::MemoRecord &memo); // every field of the pad from the memo
    void selectKind(int code);   // selects the kind option and presets the other groups
    void applyKindPresets(int code);
    void showSending(bool sending);

    void Command1_Click(); // ｷｬﾝｾﾙ
    void Command2_Click(); // 送信
    void Command3_Click(); // ﾘｽﾄ
    void Command4_Click(); // 削除

    QLabel *Label1 = nullptr; // recipient
    QLabel *Label2 = nullptr; // "殿"
    QLabel *Label3 = nullptr; // date
    QLabel *Label4 = nullptr; // time
    QLabel *Label9 = nullptr; // taker
    MemoTextBox *Text1 = nullptr; // caller
    MemoTextBox *Text2 = nullptr; // message
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;
    // Option1..Option8 at [1]..[8]; [0] unused so each index is the option's number.
    std::array<QRadioButton *, 9> Option{};
    QButtonGroup *kindGroup = nullptr;    // Frame1: Option1..3
    QButtonGroup *contactGroup = nullptr; // Frame2: Option4..5
    QButtonGroup *requestGroup = nullptr; // Frame3: Option6..8
    bool m_focusSet = false;
};
