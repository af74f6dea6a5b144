#include "memos/Form7.h"

#include "board/BoardState.h"
#include "board/Cp932.h"
#include "board/MemoFile.h"
#include "board/MemoReading.h"
#include "geometry/MemoGeometry.h"
#include "memos/Form9.h"
#include "memos/MemoTextBox.h"
#include "ui/Accessible.h"
#include "ui/BoardLink.h"
#include "ui/Controls.h"
#include "ui/Events.h"
#include "ui/Fonts.h"
#include "ui/ManualDrag.h"
#include "ui/MessageBox.h"
#include "ui/Placement.h"
#include "ui/Saving.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <algorithm>

using namespace kz::geometry; // pad::, the memo pad's layout in twips

namespace {

const QColor kOrange = ui::rgb(255, 128, 0);
const QColor kBorderYellow = ui::rgb(255, 255, 128);

// A printed mark of the pad: a line, or a rectangle's outline of a given width drawn inside its
// place. It lies over the controls (a label touches the message box's top edge) and lets every
// mouse event through to them.
class PadShape : public QWidget {
public:
    PadShape(QWidget *parent, const char *name, const QRect &place, int borderWidth,
             const QColor &colour)
        : QWidget(parent)
        , m_borderWidth(borderWidth)
        , m_colour(colour)
    {
        setObjectName(QLatin1String(name));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(place);
        raise();
    }
    // A solid line one pixel wide, horizontal, from x1 to x2 at y.
    static PadShape *line(QWidget *parent, const char *name, const pad::Rule &rule)
    {
        const QRect place(QPoint(ui::pixelsX(rule.x1), ui::pixelsY(rule.y)),
                          QPoint(ui::pixelsX(rule.x2), ui::pixelsY(rule.y)));
        return new PadShape(parent, name, place, 1, Qt::black);
    }
    // A rectangle's outline, each of its edges in twips taken to whole pixels on its own.
    static PadShape *outline(QWidget *parent, const char *name, const QRectF &twips, int borderWidth,
                             const QColor &colour)
    {
        const QRect place(ui::pixelsX(twips.x()), ui::pixelsY(twips.y()), ui::pixelsX(twips.width()),
                          ui::pixelsY(twips.height()));
        return new PadShape(parent, name, place, borderWidth, colour);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = rect();
        const int w = std::min({m_borderWidth, r.width(), r.height()});
        p.fillRect(QRect(r.left(), r.top(), r.width(), w), m_colour);
        p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), m_colour);
        p.fillRect(QRect(r.left(), r.top(), w, r.height()), m_colour);
        p.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), m_colour);
    }

private:
    int m_borderWidth;
    QColor m_colour;
};

void paintOrange(QWidget *w)
{
    ui::setBackColor(w, kOrange);
    ui::setForeColor(w, Qt::black);
}

// The date and the time as every desk writes them (kz::memoStamp) are wider than their
// design places in some faces: a label too narrow for its text widens, the date to the left, where
// the pad is empty, the time to the right up to the border, so neither is cut or wrapped.
void fitToText(QLabel *label, const QRect &design, bool growLeft)
{
    // The text and one blank after it, so that the date never runs into the time.
    const QString shown = label->text().remove(QRegularExpression(QStringLiteral(" +$")));
    const int needed = label->fontMetrics().horizontalAdvance(shown + QLatin1Char(' ')) + 1;
    QRect r = design;
    if (needed > r.width()) {
        if (growLeft) {
            r.setLeft(r.right() + 1 - needed);
        } else {
            const int borderInside = ui::pixelsX(pad::kWidth) - 5;
            r.setRight(std::max(r.right(), std::min(r.left() + needed - 1, borderInside - 1)));
            r.setLeft(std::min(r.left(), r.right() + 1 - needed));
        }
    }
    label->setGeometry(r);
}

QLabel *makeLabel(QWidget *parent, const char *name, const QRectF &place, const QString &caption,
                  const QFont &font, Qt::Alignment align = Qt::AlignLeft)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(align | Qt::AlignTop);
    label->setFont(font);
    label->setText(caption);
    paintOrange(label);
    ui::placeTwips(label, place);
    // A fixed caption stays on one line whatever faces the desk has: where its design place is
    // too narrow for it in this face, the label widens rather than wrapping and losing its
    // second line.
    if (!caption.isEmpty()) {
        label->setWordWrap(false);
        fitToText(label, label->geometry(), false);
    }
    return label;
}

QWidget *makeFrame(QWidget *parent, const char *name, const QRectF &place)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(QLatin1String(name));
    paintOrange(frame);
    ui::placeTwips(frame, place);
    return frame;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QRectF &place,
                        const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(ui::font(ui::kPGothic, 9));
    // Enter on a focused button presses it, as on every button of the board.
    button->setAutoDefault(true);
    ui::placeTwips(button, place);
    return button;
}

// The selected option's code in a group (its number within the group), 0 when none.
int codeOf(const QButtonGroup *group)
{
    const int id = group->checkedId();
    return id > 0 ? id : 0;
}

// Selects the option with the code, or leaves the group with nothing selected for code 0.
void selectCode(QButtonGroup *group, int code)
{
    if (QAbstractButton *button = group->button(code)) {
        button->setChecked(true);
        return;
    }
    if (QAbstractButton *checked = group->checkedButton()) {
        // An exclusive group refuses to empty itself; only the coupling may do that.
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

// The header of every box that says a memo was not sent.
const QString kMemoNotSent = QStringLiteral("伝言メモを送れません。");

} // namespace

Form7::Form7()
{
    setObjectName(QStringLiteral("Form7"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(ui::applicationTitle());
    setFixedSize(ui::pixelsX(pad::kWidth), ui::pixelsY(pad::kHeight));
    paintOrange(this);
    // A screen reader hears the pad as a dialog, "伝言メモ", its boxes by their captions.
    ui::setAccessibleRole(this, QAccessible::Dialog);
    setAccessibleName(QStringLiteral("伝言メモ"));
    buildControls();
    setUpCompose();
}

void Form7::buildControls()
{
    Label1 = makeLabel(this, "Label1", pad::Label1, {}, ui::font(ui::kGothic, 11.25, true),
                       Qt::AlignHCenter);
    Label2 = makeLabel(this, "Label2", pad::Label2, QStringLiteral("殿"), ui::font(ui::kPGothic, 11.25));
    Label3 = makeLabel(this, "Label3", pad::Label3, {}, ui::font(ui::kPGothic, 9));
    Label4 = makeLabel(this, "Label4", pad::Label4, {}, ui::font(ui::kPGothic, 9));
    Label3->setWordWrap(false);
    Label4->setWordWrap(false);
    makeLabel(this, "Label8", pad::Label8, QStringLiteral("取次者："), ui::font(ui::kGothic, 9.75));
    Label9 = makeLabel(this, "Label9", pad::Label9, {}, ui::font(ui::kGothic, 9.75));

    struct OptionDesign {
        int number;
        const char *caption;
        const QString &face;
    };
    auto makeOptions = [this](QWidget *frame, QButtonGroup *group,
                              std::initializer_list<OptionDesign> designs) {
        group->setExclusive(true);
        int code = 0; // an option's code is its place within its group, from 1
        for (const OptionDesign &d : designs) {
            auto *option = new QRadioButton(QString::fromUtf8(d.caption), frame);
            option->setObjectName(QStringLiteral("Option%1").arg(d.number));
            option->setFont(ui::font(d.face, 9));
            paintOrange(option);
            ui::placeTwips(option, pad::Option[d.number]);
            group->addButton(option, ++code);
            Option[d.number] = option;
        }
    };

    kindGroup = new QButtonGroup(this);
    contactGroup = new QButtonGroup(this);
    requestGroup = new QButtonGroup(this);

    QWidget *frame1 = makeFrame(this, "Frame1", pad::Frame1);
    makeOptions(frame1, kindGroup,
                {{1, "電話", ui::kPGothic}, {2, "来客", ui::kGothic}, {3, "他", ui::kPGothic}});
    makeLabel(frame1, "Label5", pad::Label5, QStringLiteral("メモ"), ui::font(ui::kGothic, 12, true));

    makeLabel(this, "Label6", pad::Label6, QStringLiteral("（会社名・所属・氏名）"),
              ui::font(ui::kPGothic, 9));
    Text1 = new MemoTextBox(this, Qt::AlignHCenter);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFont(ui::font(ui::kGothic, 12, true));
    paintOrange(Text1);
    paintOrange(Text1->viewport());
    Text1->setMaxBytes(kz::MemoRecord::kCallerWidth);
    ui::placeTwips(Text1, pad::Text1);
    Text1->keepOnOneLine();
    makeLabel(this, "Label7", pad::Label7, QStringLiteral("様"), ui::font(ui::kGothic, 11.25, true));

    QWidget *frame2 = makeFrame(this, "Frame2", pad::Frame2);
    makeOptions(frame2, contactGroup, {{4, "電話あり", ui::kPGothic}, {5, "訪問あり", ui::kPGothic}});
    QWidget *frame3 = makeFrame(this, "Frame3", pad::Frame3);
    makeOptions(frame3, requestGroup,
                {{6, "電話を下さい", ui::kPGothic},
                 {7, "再度電話します", ui::kPGothic},
                 {8, "再度訪問します", ui::kPGothic}});

    Command3 = makeButton(this, "Command3", pad::Command3, QStringLiteral("ﾘｽﾄ"));
    makeLabel(this, "Label10", pad::Label10, QStringLiteral("との事です"),
              ui::font(ui::kGothic, 9.75, true));
    makeLabel(this, "Label11", pad::Label11, QStringLiteral("（下記伝言有りました）"),
              ui::font(ui::kGothic, 9));

    Text2 = new MemoTextBox(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setFont(ui::font(ui::kGothic, 9));
    Text2->setMaxBytes(kz::MemoRecord::kMessageWidth);
    paintOrange(Text2);
    paintOrange(Text2->viewport());
    ui::placeTwips(Text2, pad::Text2);
    Text1->setAccessibleName(QStringLiteral("会社名・所属・氏名"));
    Text2->setAccessibleName(QStringLiteral("伝言"));
    Text2->setAccessibleDescription(QStringLiteral("下記伝言有りました"));

    Command4 = makeButton(this, "Command4", pad::Command4, QStringLiteral("削除"));
    Command1 = makeButton(this, "Command1", pad::Command1, QStringLiteral("ｷｬﾝｾﾙ"));
    Command2 = makeButton(this, "Command2", pad::Command2, QStringLiteral("送信"));
    Command1->setAccessibleDescription(QStringLiteral("何も保存せずに閉じます（Esc）"));
    Command2->setAccessibleDescription(QStringLiteral("この伝言メモを送ります"));
    Command3->setAccessibleDescription(QStringLiteral("伝言元の一覧を開きます。もう一度押すと閉じます"));
    Command4->setAccessibleDescription(QStringLiteral("この伝言メモを削除します"));

    // The printed marks, over the controls.
    PadShape::outline(this, "Border", pad::Border, 5, kBorderYellow);
    PadShape::line(this, "Line1", pad::Line1);
    PadShape::line(this, "Line3", pad::Line3);
    PadShape::line(this, "Line2", pad::Line2);
    PadShape::outline(this, "Shape1", pad::Shape1, 1, Qt::black);

    const QList<QWidget *> tabOrder{Command1,  Command2,  Option[1], Option[2], Option[3],
                                    Option[4], Option[5], Option[6], Option[7], Option[8],
                                    Text1,     Text2,     Command3,  Command4};
    for (qsizetype i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // A kind option chosen by the user presets the other groups, also when it was chosen already.
    for (int code = 1; code <= 3; ++code) {
        connect(Option[code], &QRadioButton::clicked, this, [this, code] { applyKindPresets(code); });
    }
    // Enter never breaks a line in the memo's boxes: it moves on.
    ui::onEnter(Text1, [this] { Text2->setFocus(); });
    ui::onEnter(Text2, [this] {
        // With the send button hidden (a memo being read) the cancel button takes the focus.
        (Command2->isVisible() ? Command2 : Command1)->setFocus();
    });
    connect(Command1, &QPushButton::clicked, this, &Form7::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form7::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form7::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form7::Command4_Click);
    ui::onEscape(this, [this] { Command1_Click(); });

    // A message source dragged from its palette fills the caller box.
    ui::acceptDrops(Text1, [this](QLabel *source) { takeSource(source); });
}

void Form7::takeSource(QLabel *source)
{
    if (!Form9::loaded() || source->window() != Form9::loaded()) return;
    Text1->setText(source->text());
    Form9::unload();
    kz::boardState().sourcePaletteOpen = 0;
    Text1->setFocus();
}

void Form7::closeSourcePalette()
{
    Form9::unload();
    kz::boardState().sourcePaletteOpen = 0;
    open();
    Command3->setFocus();
}

// The load set-up: compose mode for the person of the board's selected cell, right under the
// board, with the refresh off while the window is open.
void Form7::setUpCompose()
{
    kz::BoardState &s = kz::boardState();
    ui::boardLink().switchRefresh(false);
    s.sourcePaletteOpen = 0;
    // Right under the board, going with it when it is moved, and kept on the screen (under a
    // board near the screen's foot its buttons would be out of reach).
    if (QWidget *board = ui::boardLink().window()) ui::follow(this, board, [] {
        const QRectF outer = ui::boardLink().outerTwips();
        return QPointF(outer.left(), outer.top() + outer.height());
    });
    const bool named = s.selectedIndex >= 0 && s.selectedIndex < kz::kListCapacity;
    Label1->setText(named ? s.personNames[s.selectedIndex] : QString());
    const kz::MemoStamp stamp = kz::memoStamp();
    Label3->setText(stamp.dateText);
    Label4->setText(stamp.timeText);
    Label9->setText(s.userName);
    fitDateAndTime();
    nameLabels();
    Command4->hide();
    Command3->show();
    Command1->show();
    Command2->show();
    ui::placeTwips(Command2, pad::composeSend);
    ui::placeTwips(Command1, pad::composeCancel);
}

void Form7::fitDateAndTime()
{
    ui::placeTwips(Label4, pad::Label4);
    fitToText(Label4, Label4->geometry(), false);
    // A time of two-digit hours can need room to its left as well: the date then ends before it.
    ui::placeTwips(Label3, pad::Label3);
    QRect date = Label3->geometry();
    date.setRight(std::min(date.right(), Label4->x() - 1));
    fitToText(Label3, date, true);
}

// The recipient is shown whole: a name wider than its place takes the room to its right up to
// the date ("殿" moving along after it), and where that is not enough a smaller font, so that two
// names never look the same.
void Form7::fitRecipient()
{
    ui::placeTwips(Label1, pad::Label1);
    ui::placeTwips(Label2, pad::Label2);
    const QRect design = Label1->geometry();
    const int gap = Label2->x() - design.right() - 1;
    const int widest = Label3->x() - gap - Label2->width() - design.left();
    QFont f = ui::font(ui::kGothic, 11.25, true);
    const QString name = Label1->text();
    int needed = QFontMetrics(f).horizontalAdvance(name) + 2;
    while (needed > widest && f.pointSizeF() > 6) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        needed = QFontMetrics(f).horizontalAdvance(name) + 2;
    }
    Label1->setFont(f);
    Label1->setWordWrap(needed <= design.width());
    // A smaller name stands level with "殿" rather than at the top of its place.
    Label1->setAlignment(Qt::AlignHCenter | (f.pointSizeF() < 11.25 ? Qt::AlignVCenter : Qt::AlignTop));
    if (needed > design.width()) {
        Label1->setGeometry(design.left(), design.top(), std::min(needed, widest), design.height());
        Label2->move(Label1->geometry().right() + 1 + gap, Label2->y());
    }
}

// What a screen reader says of the pad's labels: what each is, and its text without padding.
void Form7::nameLabels()
{
    fitRecipient();
    Label1->setAccessibleName(Label1->text() + QStringLiteral(" 殿"));
    Label3->setAccessibleName(QStringLiteral("日付 ") + Label3->text());
    Label4->setAccessibleName(QStringLiteral("時刻 ") + Label4->text());
    Label9->setAccessibleName(QStringLiteral("取次者 ") + Label9->text());
}

void Form7::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_focusSet) {
        m_focusSet = true;
        Command1->setFocus();
    }
}

// Presets the contact and request groups for a kind: a telephone call asks for a call back, a
// visitor came in person, anything else leaves both open.
void Form7::applyKindPresets(int code)
{
    static constexpr int kContact[] = {0, 1, 2, 0};
    static constexpr int kRequest[] = {0, 1, 0, 0};
    if (code < 1 || code > 3) return;
    selectCode(contactGroup, kContact[code]);
    selectCode(requestGroup, kRequest[code]);
}

void Form7::selectKind(int code)
{
    selectCode(kindGroup, code);
    applyKindPresets(code);
}

void Form7::showMemo(const kz::MemoRecord &memo)
{
    fillFrom(memo);
    Command1->show();
    Command4->show();
    Command2->hide();
    Command3->hide();
    ui::placeTwips(Command4, pad::viewDelete);
    ui::placeTwips(Command1, pad::viewCancel);
}

void Form7::composeAgain(const kz::MemoRecord &memo, const QString &why)
{
    // A memo window in use meanwhile (another memo typed, or read) is left as it is: the memo not
    // sent comes back when that window has gone.
    if (Form7 *inUse = loaded()) {
        connect(inUse, &QObject::destroyed, qApp, [memo, why] { composeAgain(memo, why); }, Qt::QueuedConnection);
        return;
    }
    Form7 *f = open();
    f->fillFrom(memo);
    ui::showFailure(kMemoNotSent, why, f);
}

void Form7::fillFrom(const kz::MemoRecord &memo)
{
    // The record's fields are filled up with blanks; the pad shows the texts without them.
    static const QRegularExpression padding(QStringLiteral("[ \\x{3000}]+$"));
    const auto shown = [](const QString &field) { return QString(field).remove(padding); };
    Label1->setText(shown(memo.recipient));
    Label3->setText(shown(memo.dateText));
    Label4->setText(shown(memo.timeText));
    Label9->setText(shown(memo.taker));
    fitDateAndTime();
    nameLabels();
    // A code outside a group's table selects nothing and leaves that group as it was. The kind
    // comes first so that its presets never override a stored contact or request.
    if (kindGroup->button(memo.kind)) selectKind(memo.kind);
    if (contactGroup->button(memo.contact)) selectCode(contactGroup, memo.contact);
    if (requestGroup->button(memo.request)) selectCode(requestGroup, memo.request);
    Text1->setText(shown(memo.caller));
    Text2->setText(shown(memo.message));
}

kz::MemoRecord Form7::composedMemo() const
{
    kz::MemoRecord memo;
    memo.status = 1;
    memo.recipient = Label1->text();
    memo.dateText = Label3->text();
    memo.timeText = Label4->text();
    memo.taker = Label9->text();
    memo.kind = qint16(codeOf(kindGroup));
    memo.contact = qint16(codeOf(contactGroup));
    memo.request = qint16(codeOf(requestGroup));
    memo.caller = Text1->text();
    memo.message = Text2->text();
    return memo;
}

// 送信: the memo goes to the end of the recipient's memo file. The window stays open with
// everything typed until the memo is known to be stored; when it cannot be stored a box says why
// and the window stays with the memo, to be sent again. While the memo is being sent the send
// button says so, neither button can be pressed (a memo the user cancelled is never sent), and
// nothing closes the window. Should the window be gone all the same when the sending fails (the
// program's end destroys it), a memo window opens again with the memo, to be sent again.
void Form7::Command2_Click()
{
    if (ui::savingFrom(this)) return;
    const kz::MemoRecord memo = composedMemo();
    const kz::cp932::EncodeResult bytes = memo.toBytes();
    if (!bytes.ok()) {
        ui::showFailure(kMemoNotSent, kz::cp932::unstorableMessage(*bytes.unencodable), this);
        return;
    }
    const bool started = ui::saveFromWindow(
        this,
        [memo](const kz::BoardState &s, const kz::DeskPaths &desk) {
            return kz::appendMemo(s, desk, memo.recipient, memo);
        },
        [this](const kz::FileResult &stored) {
            showSending(false);
            if (!stored) {
                ui::showFailure(kMemoNotSent, stored.message(), this);
                return;
            }
            close();
            kz::boardState().memoMode = 0;
            emit sent();
        },
        [memo](const kz::FileResult &stored) {
            if (!stored) composeAgain(memo, stored.message());
        });
    if (started) showSending(true);
}

void Form7::showSending(bool sending)
{
    Command2->setText(sending ? QStringLiteral("送信中…") : QStringLiteral("送信"));
    Command2->setEnabled(!sending);
    Command1->setEnabled(!sending);
    if (!sending && isActiveWindow()) Command2->setFocus();
}

// A memo being sent keeps its window, whatever asks to close it (a change of the board's size,
// the board's restart, the window manager): the window closes, or shows why the memo was not
// sent, when the sending ends.
void Form7::closeEvent(QCloseEvent *event)
{
    if (ui::savingFrom(this)) {
        event->ignore();
        return;
    }
    Form::closeEvent(event);
}

// ｷｬﾝｾﾙ: nothing is stored; a memo being read stays unread and the next search starts after it.
void Form7::Command1_Click()
{
    close();
    kz::reading::setAside();
    kz::boardState().memoMode = 0;
    emit cancelled();
}

// ﾘｽﾄ: opens the message-source palette beside the window, or closes it.
void Form7::Command3_Click()
{
    kz::BoardState &s = kz::boardState();
    if (s.sourcePaletteOpen) {
        Form9::unload();
        s.sourcePaletteOpen = 0;
    } else {
        Form9::open();
        s.sourcePaletteOpen = 1;
    }
}

// 削除: the memo being read is marked deleted in the user's memo file.
// The window closes at once; a failure is told when the file work ends.
void Form7::Command4_Click()
{
    kz::BoardState &s = kz::boardState();
    kz::queueSave(
        [n = s.currentRecord](const kz::BoardState &at, const kz::DeskPaths &desk) {
            return kz::deleteMemo(at, desk, n);
        },
        [](const kz::FileResult &result) {
            if (!result) ui::showFailure(QStringLiteral("伝言メモを削除できませんでした。"), result.message());
        });
    close();
    s.memoMode = 0;
}

void Form7::onUnload()
{
    kz::BoardState &s = kz::boardState();
    if (s.sourcePaletteOpen) {
        Form9::unload();
        s.sourcePaletteOpen = 0;
    }
    ui::boardLink().switchRefresh(true);
}
