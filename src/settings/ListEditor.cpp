#include "settings/ListEditor.h"

#include "board/LineFormat.h"
#include "settings/DialogSupport.h"
#include "settings/EnteredText.h"
#include "ui/BoardLink.h"
#include "ui/Events.h"
#include "ui/Fonts.h"
#include "ui/Saving.h"
#include "ui/Twips.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace settings {

namespace {
constexpr double kButtonWidth = 615, kWriteWidth = 975, kButtonHeight = 375;
const QString kNewPersonsPlace = QStringLiteral(" ");
// The item data that holds an entry's row when the editor opened (-1 for an added entry).
constexpr int kOpenedRow = Qt::UserRole;
} // namespace

ListEditor::ListEditor(QWidget *parent)
    : QWidget(parent)
{
}

void ListEditor::setUp(const ListEditorKind &kind)
{
    m_kind = kind;
    setUpDialog(this, kind.sizable);
    const QFont mincho = ui::font(ui::kMincho, 9);

    Label3 = titleLabel(this, QStringLiteral("Label3"), kind.title, 14.25);
    ui::placeTwips(Label3, kind.at.title.x(), kind.at.title.y(), kind.at.title.width(), kind.at.title.height());

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setFont(mincho);
    ui::placeTwips(List1, kind.at.list.x(), kind.at.list.y(), kind.at.list.width(), kind.at.list.height());
    if (kind.places) {
        List2 = new QListWidget(this);
        List2->setObjectName(QStringLiteral("List2"));
        List2->hide();
    }

    Text1 = textBox(this, QStringLiteral("Text1"));
    Text2 = textBox(this, QStringLiteral("Text2"));
    for (QLineEdit *box : {Text1, Text2}) {
        ui::placeTwips(box, kind.at.box.x(), kind.at.box.y(), kind.at.box.width(), kind.at.box.height());
        box->hide();
    }
    ui::onEnter(Text1, [this] { Text1_Enter(); });
    ui::onEnter(Text2, [this] { Text2_Enter(); });

    const auto place = [](QPushButton *b, QPointF at, double width) {
        ui::placeTwips(b, at.x(), at.y(), width, kButtonHeight);
    };
    Command2 = button(this, QStringLiteral("Command2"), QStringLiteral("変更"));
    place(Command2, kind.at.change, kButtonWidth);
    Command3 = button(this, QStringLiteral("Command3"), QStringLiteral("追加"));
    place(Command3, kind.at.add, kButtonWidth);
    Command4 = button(this, QStringLiteral("Command4"), QStringLiteral("削除"));
    place(Command4, kind.at.remove, kButtonWidth);
    Command5 = button(this, QStringLiteral("Command5"), QStringLiteral("書き込み"));
    place(Command5, kind.at.write, kWriteWidth);
    Command5->hide();
    Command1 = button(this, QStringLiteral("Command1"), QStringLiteral("戻る"));
    place(Command1, kind.at.back, kButtonWidth);
    for (QPushButton *b : {Command2, Command3, Command4, Command1}) b->setFont(mincho);

    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    ui::onEscape(this, [this] { Command1_Click(); });

    openAtBoard(this, kind.windowSize.width(), kind.windowSize.height(), kind.sizable);

    const kz::BoardState &s = kz::boardState();
    const int count = qBound(0, int(s.*kind.count), kz::kListCapacity);
    for (int i = 0; i < count; ++i) {
        m_opened.entries << (s.*kind.entries)[i];
        if (kind.places) m_opened.places << (s.*kind.places)[i];
    }
    List1->addItems(m_opened.entries);
    // Each entry remembers where it stood, so that the write knows which it did not change.
    for (int i = 0; i < count; ++i) List1->item(i)->setData(kOpenedRow, i);
    if (List2) List2->addItems(m_opened.places);
    selectNone();

    if (kind.focusOnList)
        List1->setFocus();
    else
        Command1->setFocus();
}

int ListEditor::selectedRow() const
{
    const QList<QListWidgetItem *> items = List1->selectedItems();
    return items.isEmpty() ? -1 : List1->row(items.first());
}

void ListEditor::select(int row)
{
    List1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    if (List2) List2->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void ListEditor::selectNone()
{
    List1->selectionModel()->clear();
    if (List2) List2->selectionModel()->clear();
}

std::optional<QString> ListEditor::entryFrom(QLineEdit *box)
{
    const QString text = kz::storableText(box->text());
    if (const QString why = m_kind.refusal(text); !why.isEmpty()) {
        tellUser(this, why);
        box->setFocus();
        return std::nullopt;
    }
    return text;
}

void ListEditor::committed()
{
    m_changed = true;
    Command5->show();
}

// 変更: the selected entry into the change box.
void ListEditor::Command2_Click()
{
    const int row = selectedRow();
    if (row < 0) return;
    Command5->hide();
    Text1->setText(List1->item(row)->text());
    Text1->show();
    Text1->raise();
    Text1->setFocus();
}

// Enter in the change box: the text replaces the entry selected now, at its place; the person
// keeps the destination. With no entry selected (it was deleted meanwhile) nothing is replaced.
void ListEditor::Text1_Enter()
{
    const int row = selectedRow();
    if (row < 0) {
        Text1->hide();
        Command5->setVisible(m_changed);
        return;
    }
    const std::optional<QString> text = entryFrom(Text1);
    if (!text) return;
    List1->item(row)->setText(*text);
    selectNone();
    Text1->hide();
    committed();
}

// 追加: an empty add box. A full list takes no more entries.
void ListEditor::Command3_Click()
{
    if (List1->count() >= kz::kListCapacity) {
        tellUser(this, QStringLiteral("登録できるのは %1 件までです。これ以上は追加できません。")
                           .arg(kz::kListCapacity));
        return;
    }
    Text2->clear();
    Text2->show();
    Text2->raise();
    Text2->setFocus();
    if (m_kind.addHidesWrite) Command5->hide();
}

// Enter in the add box: the text goes right after the selected entry, or to the top, and becomes
// the selected entry. A new person gets the destination " ".
void ListEditor::Text2_Enter()
{
    if (List1->count() >= kz::kListCapacity) {
        Command3_Click(); // tells the user
        return;
    }
    const std::optional<QString> text = entryFrom(Text2);
    if (!text) return;
    const int row = selectedRow() + 1;
    List1->insertItem(row, *text);
    List1->item(row)->setData(kOpenedRow, -1);
    if (List2) List2->insertItem(row, kNewPersonsPlace);
    select(row);
    Text2->hide();
    committed();
}

// 削除: the selected entry goes, and with a name its destination.
void ListEditor::Command4_Click()
{
    const int row = selectedRow();
    if (row < 0) return;
    delete List1->takeItem(row);
    if (List2) delete List2->takeItem(row);
    selectNone();
    committed();
}

// 書き込み: the list box into the board's record, saved; then the board window again. A failed
// save leaves the record as it was and the editor open with its list, so nothing is lost. The
// editor stays open until the save ends; a second press meanwhile is not taken.
void ListEditor::Command5_Click()
{
    if (ui::savingFrom(this)) return;
    kz::BoardState &s = kz::boardState();
    const qint16 oldCount = s.*m_kind.count;
    const kz::TextList oldEntries = s.*m_kind.entries;
    const kz::TextList oldPlaces = m_kind.places ? s.*m_kind.places : kz::TextList{};

    const int count = qMin(List1->count(), m_kind.writeLimit);
    s.*m_kind.count = qint16(count);
    m_opened.rows.clear();
    for (int i = 0; i < count; ++i) {
        (s.*m_kind.entries)[i] = List1->item(i)->text();
        if (m_kind.places) (s.*m_kind.places)[i] = List2->item(i)->text();
        m_opened.rows << List1->item(i)->data(kOpenedRow).toInt();
    }
    ui::saveFromWindow(
        this,
        [save = m_kind.save, opened = m_opened](const kz::BoardState &at, const kz::DeskPaths &desk) {
            return save(at, desk, opened);
        },
        [this, oldCount, oldEntries, oldPlaces](const kz::FileResult &saved) {
            if (!saved) {
                kz::BoardState &now = kz::boardState();
                now.*m_kind.count = oldCount;
                now.*m_kind.entries = oldEntries;
                if (m_kind.places) now.*m_kind.places = oldPlaces;
                tellUser(this, saved.message());
                return;
            }
            written();
        });
}

void ListEditor::written()
{
    // The board window is shown (or restarted) before the editor goes, so the office never
    // finds itself without a window.
    if (m_kind.restartsBoard)
        ui::boardLink().restart();
    else
        ui::boardLink().show();
    close();
}

void ListEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_kind.sizable || m_designSize.isValid()) return;
    m_designSize = size();
    const QList<QWidget *> controls{Label3, List1, Text1, Text2, Command1, Command2, Command3, Command4, Command5};
    for (QWidget *w : controls) m_designed.append({w, w->geometry()});
    setMinimumSize(m_designSize);
}

void ListEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    useSize();
}

void ListEditor::useSize()
{
    if (!m_designSize.isValid()) return;
    const int dw = std::max(0, width() - m_designSize.width());
    const int dh = std::max(0, height() - m_designSize.height());
    const QRect list = m_designed.isEmpty() ? QRect() : m_designed[1].second;
    for (const auto &[w, at] : m_designed) {
        QRect r = at;
        if (w == List1) {
            r.setSize(at.size() + QSize(dw, dh));
        } else if (at.top() > list.top()) { // beside the list's lower part, or under it
            r.translate(0, dh);
            if (at.top() > list.bottom() && qobject_cast<QLineEdit *>(w))
                r.setWidth(at.width() + dw); // the boxes under the list
        }
        if (w != List1 && at.left() > list.right()) r.translate(dw, 0);
        if (w == Label3) r.translate(dw / 2, 0); // the title stays over the list's middle
        w->setGeometry(r);
    }
}

// 戻る: everything changed here is dropped.
void ListEditor::Command1_Click()
{
    if (m_kind.backShowsBoard) ui::boardLink().show();
    close();
}

} // namespace settings
