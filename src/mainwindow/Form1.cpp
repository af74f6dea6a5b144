#include "mainwindow/Form1.h"

#include "board/BoardState.h"
#include "board/Cp932.h"
#include "board/DataFiles.h"
#include "board/LayoutSettings.h"
#include "board/FileQueue.h"
#include "board/LineFormat.h"
#include "board/MemoFile.h"
#include "board/MemoReading.h"
#include "board/StartUpRead.h"
#include "geometry/BoardGeometry.h"
#include "mainwindow/BoardRefresh.h"
#include "mainwindow/OtherWindows.h"
#include "memos/Form7.h"
#include "ui/BoardLink.h"
#include "ui/ColourButton.h"
#include "ui/Controls.h"
#include "ui/Cursor.h"
#include "ui/DesktopNotice.h"
#include "ui/Events.h"
#include "ui/FocusFrame.h"
#include "ui/Accessible.h"
#include "ui/Fonts.h"
#include "ui/HelpWindow.h"
#include "ui/LongText.h"
#include "ui/ManualDrag.h"
#include "ui/MessageBox.h"
#include "ui/Placement.h"
#include "ui/Saving.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

using namespace kz::geometry; // board::, the board's layout in twips

namespace {

// Where the next start-up puts the board's outer top-left corner (screen twips), when not at the
// screen's corner: the names editor's restart puts it back where it stood.
std::optional<QPointF> nextStartAt;

const QString kDesignedCaption = QStringLiteral("行き先案内板　［風見盤］  ");
const QString kBoardCaption = QStringLiteral("行き先案内板　［風見盤］");
const QString kBoardCaptionAlt = QStringLiteral("行き先案内板　［かざみばん］");
const QString kUnreadCaption = QStringLiteral("伝言あります　［かざみばん］");

const QColor kYellow = ui::rgb(255, 255, 0);
const QColor kOrange = ui::rgb(255, 128, 0);
const QColor kLightCyan = ui::rgb(128, 255, 255);

board::Layout boardLayout(const kz::BoardState &s)
{
    return {kz::usableBoardColumns(s), kz::usableCellWidth(s), kz::usableCellHeight(s)};
}

int shownPersons(const kz::BoardState &s)
{
    return std::clamp<int>(s.personCount, 0, kz::kListCapacity);
}

// The client area of the board: black between and around the cells, and the surface that text
// printed on the window stays on across repaints.
class BoardSurface : public QWidget {
public:
    explicit BoardSurface(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("BoardSurface"));
        ui::setBackColor(this, Qt::black);
        ui::setForeColor(this, kYellow);
        setFont(ui::font(QStringLiteral("@") + ui::kPGothic, 8.25));
    }
    void print(const QString &line)
    {
        m_lines.append(line);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_lines.isEmpty()) return;
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm(font());
        for (int i = 0; i < m_lines.size(); ++i)
            p.drawText(0, fm.ascent() + i * fm.height(), m_lines[i]);
    }

private:
    QStringList m_lines;
};

// A name or a destination as it reads: without the blanks (half- or full-width) that pad it.
// Plain code rather than a regular expression, which would load and compile one at start.
QString withoutTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QChar(0x3000))) --end;
    text.truncate(end);
    return text;
}

// A menu item's letter in brackets, "(N)" at the end of its caption, chooses it while its menu
// is open.
QString withMenuLetter(QString caption)
{
    const qsizetype n = caption.size();
    if (n >= 3 && caption.at(n - 3) == QLatin1Char('(') && caption.at(n - 1) == QLatin1Char(')')
        && caption.at(n - 2) >= QLatin1Char('A') && caption.at(n - 2) <= QLatin1Char('Z'))
        caption.insert(n - 2, QLatin1Char('&'));
    return caption;
}

// The menus and the scroll bars keep the desktop's colours rather than the board's black and
// yellow.
void keepDesktopColours(QWidget *w)
{
    const QPalette desktop = QApplication::palette();
    QPalette own = w->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        own.setBrush(QPalette::ColorRole(role), desktop.brush(QPalette::ColorRole(role)));
    w->setPalette(own);
    w->setAutoFillBackground(true);
}

// What a layout was made from, so that a refresh that read nothing new lays the board out again
// only when something it shows asks for it: a setting, memo mode, the window's size, or a
// destination label that the edit box hid.
struct LayoutInputs {
    double boardColumns = 0, cellWidth = 0;
    qint16 cellHeight = 0, labelFontSize = 0, memoMode = 0, personCount = 0, personsNotShown = 0;
    QSize windowSize;
    bool allShown = false;
    bool operator==(const LayoutInputs &) const = default;
};

// What the other windows ask of the board window (ui/BoardLink.h): of the board loaded now, or
// a new one to show.
class Link final : public ui::BoardLink {
public:
    void switchRefresh(bool on) override
    {
        if (Form1 *f = Form1::loaded()) f->setRefreshEnabled(on);
    }
    QWidget *window() const override { return Form1::loaded(); }
    QRectF outerTwips() const override
    {
        const Form1 *f = Form1::loaded();
        return f ? f->outerTwips() : QRectF();
    }
    void show() override { Form1::open(); }
    void restart() override
    {
        const QPointF at = outerTwips().topLeft();
        Form1::restartAt(at.x(), at.y());
    }
    void dropOnKeyboardCell(QLabel *source) override
    {
        if (Form1 *f = Form1::loaded()) f->dropOnKeyboardCell(source);
    }
};

// The notice of new memos and the memo it told of belong to the process, not to one load of the
// board: a notice shown before the names editor restarted the board still opens its memo.
qint32 announcedRecord = 0;
ui::DesktopNotice *memoNotice()
{
    static QPointer<ui::DesktopNotice> notice;
    if (!notice) notice = new ui::DesktopNotice(QCoreApplication::instance());
    return notice;
}

// The memo window, loaded if it is not; the board paints its names yellow again when the window
// ends memo mode (the memo sent, or cancelled).
Form7 *openMemoWindow()
{
    return ::openMemoWindow([] {
        if (Form1 *board = Form1::loaded()) board->paintNamesYellow();
    });
}

// What the search for the next unread memo found, shown: the memo in the memo window, or past the
// last one the bell character on the board and a beep. A memo window that is sending keeps the
// memo being sent: the memo found waits, unread, for the next press.
void showReading(const kz::reading::Next &next)
{
    using Outcome = kz::reading::Next::Outcome;
    switch (next.outcome) {
    case Outcome::Show:
        if (ui::savingFrom(Form7::loaded())) {
            QApplication::beep();
            return;
        }
        kz::reading::shown(next.number);
        openMemoWindow()->showMemo(next.record);
        return;
    case Outcome::NoneLeft:
        if (Form1 *board = Form1::loaded()) board->printLine(QString(QChar(7)));
        QApplication::beep();
        return;
    case Outcome::Failed: // shows nothing: the next press tries again
        return;
    }
}

} // namespace

struct Form1::Impl {
    Form1 *q;
    BoardSurface *client;
    QScrollArea *scroll;        // holds the grid; scrolls it when the board outgrows the screen
    ui::LabelArray label1;
    ui::LabelArray label2;
    QLineEdit *text1 = nullptr; // the destination edit box, made when first opened (editBox)
    QPushButton *command1;
    QPushButton *command2;
    QTimer *timer1;
    QTimer *timer2;
    ui::CursorMark *keyMark;    // the keyboard cursor's mark around its cell
    QLabel *notShown;           // tells that person.dat lists more persons than the board shows
    QLabel *loadingNote;        // "読み込み中…" on the empty board until the start-up read lands
    int keyCell = 0;            // the cell under the keyboard cursor
    BoardRefresh *files;        // what the refresh reads, and the watch that runs it early
    ui::DesktopNotice *notice;  // tells the desktop when memos arrive (outlives a restart)
    LayoutInputs laidOut;       // what the last layout was made from
    int editIndex = -1;         // the cell the destination edit box was opened over
    bool personBoxOpen = false; // the box telling that person.dat cannot be read is showing
    bool reading = false;       // a refresh, or the start-up read, is reading on the file queue
    bool startReading = false;  // the start-up read is under way
    // The record holds nothing read yet (a first start before its read landed): the board refuses
    // quietly what would act on it (a click, a key, a drop, the menus that edit or save), so that
    // nothing is saved from an empty record.
    bool nothingRead = false;
    QPoint mouseAt;             // where the start put the mouse (onto the destination button)
    bool readAgain = false;     // a refresh was asked for meanwhile
    bool tickAgain = false;     // ... by Timer1
    bool readAllNext = false;   // the next refresh reads every file whatever its stamp

    explicit Impl(Form1 *form);
    QLineEdit *editBox();
    void buildMenus();
    void createCell(int i);
    void startUp();
    void readAtStart();
    void startUpRead(const kz::StartUpRead &read, quint64 savesAt);
    void putMouseOnButton();
    void enableMenus();

    void refresh(bool timerTick);
    void applyRead(const BoardRefresh::Read &read, quint64 savesAt);
    LayoutInputs layoutInputs() const;
    void alternateCaption();
    void memosArrived(const kz::MemoRecord &first, qint32 record, int count, bool atStart);
    void showPersonFileMissing(const kz::FileResult &why);
    void onResize();

    void nameClick(Qt::MouseButton button);
    // A click on cell k's name with the button, or its keys (Enter, the menu key).
    void openCell(int k, Qt::MouseButton button);
    // The keys of the board: the keyboard cursor, and the destination palette while it is open.
    bool boardKey(QKeyEvent *e);
    void moveKeyCell(int k);
    void nameCell(int i);
    int ownCell() const;
    void enter();
    void destinationButton();
    void memoButton();
    void memoButtonRight();
    void showWaitingMemo();

    // Whether the text can be stored in person.dat; tells the user when it cannot.
    bool storable(const QString &text);
    // Saves person i's destination as the record now holds it, in the background; a failure is
    // told when the save ends.
    void savePlace(int i);
};

namespace {

QPushButton *boardButton(QWidget *parent, const QString &name, const QString &caption,
                         const QColor &back)
{
    auto *b = new ui::ColourButton(caption, back, parent);
    b->setObjectName(name);
    ui::setForeColor(b, Qt::black);
    b->setFont(ui::font(ui::kGothic, 8.25, true));
    b->setAutoDefault(true); // Enter on the focused button presses it, as Space does
    return b;
}

} // namespace

Form1::Impl::Impl(Form1 *form)
    : q(form)
    , client(new BoardSurface(form))
    , scroll(new QScrollArea(form))
    , label1(client, QStringLiteral("Label1"))
    , label2(client, QStringLiteral("Label2"))
    , command1(boardButton(client, QStringLiteral("Command1"), QStringLiteral("行先"),
                           ui::rgb(255, 0, 0)))
    , command2(boardButton(client, QStringLiteral("Command2"), QStringLiteral("メモ"),
                           ui::rgb(255, 192, 192)))
    , timer1(new QTimer(form))
    , timer2(new QTimer(form))
    , keyMark(new ui::CursorMark(client))
    , notShown(new QLabel(client))
    , loadingNote(new QLabel(QStringLiteral("読み込み中…"), client))
    , files(new BoardRefresh(timer1, form))
    , notice(memoNotice())
{
    scroll->setObjectName(QStringLiteral("BoardScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    ui::setBackColor(scroll, Qt::black);
    ui::setBackColor(scroll->viewport(), Qt::black);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(client);
    // The scroll bars keep the desktop's colours, as the menus do.
    keepDesktopColours(scroll->verticalScrollBar());
    keepDesktopColours(scroll->horizontalScrollBar());
    q->setCentralWidget(scroll);

    QLabel *name = label1[0];
    ui::setBackColor(name, kYellow);
    ui::setForeColor(name, Qt::black);
    ui::setSingleBorder(name, true);
    name->setAlignment(Qt::AlignCenter);
    name->setFont(ui::font(ui::kGothic, 9.75, true));
    ui::showLongTextCut(name);
    name->hide();
    label1.onMousePress([this](int, Qt::MouseButton button) { nameClick(button); });

    QLabel *place = label2[0];
    ui::setBackColor(place, kLightCyan);
    ui::setForeColor(place, Qt::black);
    ui::setSingleBorder(place, true);
    place->setAlignment(Qt::AlignCenter);
    place->setFont(ui::font(ui::kMincho, 9.75, true));
    ui::showLongTextCut(place);
    place->hide();
    ui::acceptDrops(place, [this](QLabel *source) { q->dropOnDestination(source); });

    QObject::connect(command1, &QPushButton::clicked, q, [this] { destinationButton(); });
    QObject::connect(command2, &QPushButton::clicked, q, [this] { memoButton(); });
    ui::onEvent(command2, [this](QObject *, QEvent *e) {
        if (e->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(e)->button() == Qt::RightButton)
            memoButtonRight();
        return false;
    });
    command1->hide();
    command2->hide();
    command1->setAccessibleDescription(QStringLiteral("行き先の一覧を開きます。もう一度押すと閉じます。"));
    const QString memoTip = QStringLiteral("左ボタン: メモを書く人を選ぶ（伝言があるときは伝言を読む）\n"
                                           "右ボタン: いつでもメモを書く人を選ぶ／やめる");
    command2->setToolTip(memoTip);
    command2->setAccessibleDescription(memoTip);

    // The grid takes the keyboard's focus after the two buttons; its keyboard cursor shows where.
    client->setFocusPolicy(Qt::TabFocus); // a click leaves the focus where it is
    ui::setAccessibleRole(client, QAccessible::Client);
    client->setAccessibleName(QStringLiteral("行き先案内板"));
    ui::drawsOwnFocus(client);
    QWidget::setTabOrder(command1, command2);
    QWidget::setTabOrder(command2, client);
    ui::onEvent(client, [this](QObject *, QEvent *e) {
        return e->type() == QEvent::KeyPress && boardKey(static_cast<QKeyEvent *>(e));
    });
    // The arrow keys on a button would move the focus to the other button: they move the
    // keyboard cursor (or choose a preset) instead.
    for (QPushButton *button : {command1, command2}) {
        ui::onEvent(button, [this](QObject *, QEvent *e) {
            if (e->type() != QEvent::KeyPress) return false;
            auto *k = static_cast<QKeyEvent *>(e);
            const bool arrow = k->key() == Qt::Key_Left || k->key() == Qt::Key_Right
                || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down;
            return arrow && boardKey(k);
        });
    }
    notShown->setObjectName(QStringLiteral("NotShown"));
    notShown->setFont(ui::font(ui::kGothic, 9, true));
    notShown->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    notShown->setWordWrap(true);
    ui::setForeColor(notShown, kYellow);
    notShown->hide();
    loadingNote->setObjectName(QStringLiteral("Loading"));
    loadingNote->setFont(ui::font(ui::kGothic, 9, true));
    loadingNote->setAlignment(Qt::AlignCenter);
    ui::setForeColor(loadingNote, kYellow);
    loadingNote->hide();

    timer1->setObjectName(QStringLiteral("Timer1"));
    timer1->setInterval(3000);
    QObject::connect(timer1, &QTimer::timeout, q, [this] { refresh(true); });
    QObject::connect(files, &BoardRefresh::changedOnDisk, q, [this] { refresh(false); });
    QObject::connect(files, &BoardRefresh::memosArrived, q,
                     [this](const kz::MemoRecord &first, qint32 record, int count, bool atStart) {
                         memosArrived(first, record, count, atStart);
                     });
    // The process's one notice: this load of the board answers its clicks while it is loaded.
    QObject::connect(notice, &ui::DesktopNotice::clicked, q, [this] { showWaitingMemo(); });
    timer2->setObjectName(QStringLiteral("Timer2"));
    timer2->setInterval(1000);
    QObject::connect(timer2, &QTimer::timeout, q, [this] { alternateCaption(); });
    timer1->start();
    timer2->start();

    buildMenus();
}

// The destination edit box, made when a cell is first opened: the first sight of the board does
// not show it, and making an edit box costs the start a layout of its text in a face of its own.
// In the keyboard's order it follows the grid, so that Tab goes from it to the destination button.
QLineEdit *Form1::Impl::editBox()
{
    if (text1) return text1;
    text1 = new QLineEdit(client);
    text1->setObjectName(QStringLiteral("Text1"));
    ui::setBackColor(text1, kLightCyan);
    ui::setForeColor(text1, Qt::black);
    text1->setFont(ui::font(ui::kMincho, 9.75, true));
    text1->setFrame(false);
    text1->setAccessibleName(QStringLiteral("行き先"));
    text1->hide();
    ui::onEnter(text1, [this] { enter(); });
    ui::onEvent(text1, [this](QObject *, QEvent *e) {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_Escape)
            return false;
        q->cancelEdit();
        return true;
    });
    QWidget::setTabOrder(client, text1);
    return text1;
}

void Form1::Impl::buildMenus()
{
    QMenuBar *bar = q->menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    keepDesktopColours(bar);
    auto menu = [](QMenu *parent, const char *name, const QString &caption) {
        QMenu *m = parent->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    auto top = [bar](const char *name, const QString &caption) {
        QMenu *m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    auto item = [this](QMenu *m, const char *name, const QString &caption, const char *shortcut,
                       std::function<void()> action) {
        QAction *a = m->addAction(withMenuLetter(caption));
        a->setObjectName(QLatin1String(name));
        if (shortcut) a->setShortcut(QKeySequence(QLatin1String(shortcut)));
        if (action) QObject::connect(a, &QAction::triggered, q, std::move(action));
        return a;
    };

    QMenu *m1 = top("m1", QStringLiteral("ファイル(&F)"));
    item(m1, "m11", QStringLiteral("データのパス指定(F)"), "Ctrl+F", [this] {
        q->setRefreshEnabled(false);
        openWindow(OtherWindow::DataFolderDialog);
    });
    // Ends the process at once: no window's Unload handler runs.
    item(m1, "m14", QStringLiteral("終了(X)"), "Ctrl+X", [] { QCoreApplication::exit(0); });

    QMenu *m2 = top("m2", QStringLiteral("編集(&E)"));
    item(m2, "m21", QStringLiteral("名前編集(N)"), "Ctrl+N", [] { openWindow(OtherWindow::NamesEditor); });
    item(m2, "m22", QStringLiteral("行先編集(P)"), "Ctrl+P", [] { openWindow(OtherWindow::DestinationEditor); });
    item(m2, "m24", QStringLiteral("伝言元編集(S)"), "Ctrl+S", [] { openWindow(OtherWindow::SourceEditor); });
    item(m2, "m25", QStringLiteral("過去のメモを復活(U)"), "Ctrl+U", [] { Form1::restoreAllMemos(); });
    item(m2, "m23", QStringLiteral("全てのメモを削除(D)"), "Ctrl+D", [] { Form1::deleteAllMemos(); });

    QMenu *m37 = top("m37", QStringLiteral("オプション(&O)"));
    item(m37, "m3", QStringLiteral("オプション(&O)"), "Ctrl+O", [] { openWindow(OtherWindow::OptionsDialog); });

    QMenu *m5 = top("m5", QStringLiteral("ヘルプ(&H)"));
    item(m5, "m51", QStringLiteral("ヘルプ(&H)"), "Ctrl+H", [this] { ui::showHelp(q); });
    QMenu *m4 = menu(m5, "m4", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&V)"));
    item(m4, "m41", QStringLiteral("行き先案内板　［ 風見盤 ］"), nullptr, {});
    item(m4, "m43", QString(23, QLatin1Char(' ')) + QStringLiteral("Ver. 2.02"), nullptr, {});
    item(m4, "m42", QStringLiteral("Copyright (C) 2026 風見盤の開発者"), nullptr, {});
}

// Cell i: its name label and destination label, copies of the designed element 0.
void Form1::Impl::createCell(int i)
{
    if (!label1.exists(i)) label1.load(i);
    if (!label2.exists(i)) {
        QLabel *place = label2.load(i);
        ui::acceptDrops(place, [this](QLabel *source) { q->dropOnDestination(source); });
    }
}

// The window shows at once and the files are read on the desk's file queue: an empty board that
// says "読み込み中…" until the read lands (a restart by the names editor shows the board as the
// desk knew it meanwhile), then the board fills in and lays itself out. A share that does not
// answer never keeps the window from showing.
void Form1::Impl::startUp()
{
    kz::BoardState &s = kz::boardState();
    const bool restart = nextStartAt.has_value();
    s.personFileMissing = 0;
    s.paletteOpen = 0;
    s.titlePhase = 0;
    s.memoMode = 0;
    s.lastShownRecord = 0;
    s.blankEditOpen = 0;
    // The columns and the palette's rows start at their defaults until parametr.dat is read; a
    // restart keeps the board as it stood until then; a first start shows an empty board.
    if (!restart) {
        for (const int i : {kz::kBoardColumnsSetting, kz::kPaletteRowsSetting})
            kz::layoutSettings()[i].setValue(s, kz::layoutSettings()[i].byDefault);
        s.personCount = 0;
        s.personsNotShown = 0;
    }
    nothingRead = !restart;
    enableMenus();
    q->setRefreshEnabled(true);
    readAtStart();

    // The board is laid out and put in its place before it is mapped, so that a window manager
    // maps it there at its size; it is put there again if the window manager placed it elsewhere.
    for (int i = 1; i < shownPersons(s); ++i) createCell(i);
    q->layoutBoard();
    moveKeyCell(ownCell());
    QPointF corner(0, 0);
    if (const QScreen *screen = q->screen()) {
        const QPoint px = screen->availableGeometry().topLeft();
        corner = {ui::twipsX(px.x()), ui::twipsY(px.y())};
    }
    // The mouse goes onto the destination button where the button really stands once the window
    // manager has placed the window.
    ui::placeOuter(q, nextStartAt.value_or(corner), [this] { putMouseOnButton(); });
    if (restart) files->keepQuietAboutWaiting();
    nextStartAt.reset();
    q->show();
    command1->setFocus();
    ui::afterFirstPaint(files, [files = files] { files->startWatching(); });
}

// The start-up read, over a copy of the record; it counts as a refresh's read, so refreshes asked
// for meanwhile wait for it and read once after it.
void Form1::Impl::readAtStart()
{
    reading = true;
    startReading = true;
    kz::BoardState from = kz::boardState();
    for (const int i : {kz::kBoardColumnsSetting, kz::kPaletteRowsSetting})
        kz::layoutSettings()[i].setValue(from, kz::layoutSettings()[i].byDefault);
    const quint64 savesAt = kz::deskQueue().savesGiven();
    kz::deskQueue().run<kz::StartUpRead>(
        kz::FileQueue::Kind::Read, q,
        [from, desk = kz::processDesk()] { return kz::readAtStart(from, desk); },
        [this, savesAt](const kz::StartUpRead &read) { startUpRead(read, savesAt); });
}

// The board takes what was read, fills in and lays itself out, and tells what could not be read,
// as the start always has. A save given while the files were read (a restarted board takes
// clicks) may be newer than what was read: the board keeps what it shows and reads again after it.
void Form1::Impl::startUpRead(const kz::StartUpRead &read, quint64 savesAt)
{
    if (Form1::loaded() != q) return; // unloaded meanwhile: the record is the next board's
    if (kz::deskQueue().savesGiven() != savesAt) {
        readAtStart();
        return;
    }
    reading = false;
    startReading = false;
    kz::BoardState &s = kz::boardState();
    kz::takeFilesRead(s, read.state);
    const bool firstRead = std::exchange(nothingRead, false);
    enableMenus();
    for (int i = 1; i < shownPersons(s); ++i) createCell(i);
    q->layoutBoard();
    if (firstRead) moveKeyCell(ownCell());
    // The button moved with the layout: the mouse follows it unless the user moved it meanwhile.
    if (!ui::placing(q) && ui::cursorPos() == mouseAt) putMouseOnButton();
    files->watchFiles();
    // What could not be read is told over the board.
    QTimer::singleShot(0, q, [this, persons = read.persons, faults = read.faults] {
        if (!faults.isEmpty())
            ui::messageBox(QStringLiteral("設定ファイルを正しく読めませんでした。読めた所までを使います。\n")
                               + faults.join(QLatin1Char('\n')),
                           ui::Buttons::Ok, QString(), ui::Icon::Warning, q);
        if (!persons) showPersonFileMissing(persons);
    });
    traceRefresh("started");
    if (readAgain) {
        readAgain = false;
        refresh(std::exchange(tickAgain, false));
    }
}

void Form1::Impl::putMouseOnButton()
{
    mouseAt = command1->mapToGlobal(command1->rect().center());
    ui::setCursorPos(mouseAt);
}

// The menu items that open an editor or a dialog over the record, or change the memos, wait for
// the start-up read of a first start; leaving and help do not.
void Form1::Impl::enableMenus()
{
    static const QStringList needRecord{QStringLiteral("m11"), QStringLiteral("m21"), QStringLiteral("m22"),
                                        QStringLiteral("m24"), QStringLiteral("m25"), QStringLiteral("m23"),
                                        QStringLiteral("m3")};
    for (QAction *a : q->menuBar()->findChildren<QAction *>())
        if (needRecord.contains(a->objectName())) a->setEnabled(!nothingRead);
}

// The refresh: the data folder, the unread memos and the persons, read on the file queue and
// shown here when read. Files no desk changed since they were last read are not read again, and
// the board is laid out again only when what it shows changed. When person.dat cannot be read the
// user is told once; the refresh keeps trying quietly and the board shows the persons again as
// soon as the file is back. One read at a time: refreshes asked for meanwhile make one more.
void Form1::Impl::refresh(bool timerTick)
{
    if (reading) {
        readAgain = true;
        tickAgain = tickAgain || timerTick;
        return;
    }
    reading = true;
    const quint64 savesAt = kz::deskQueue().savesGiven();
    files->read(timerTick, std::exchange(readAllNext, false),
                [this, savesAt](const BoardRefresh::Read &read) { applyRead(read, savesAt); });
}

// A save given while the files were read may be newer than what was read: the board keeps what
// it shows, and reads again, after that save, every file.
void Form1::Impl::applyRead(const BoardRefresh::Read &read, quint64 savesAt)
{
    reading = false;
    // A board that was unloaded meanwhile (closed, or restarted by the names editor) shows
    // nothing more and reads nothing more: the record is the board now loaded's.
    if (Form1::loaded() != q) return;
    kz::BoardState &s = kz::boardState();
    if (kz::deskQueue().savesGiven() != savesAt) {
        readAllNext = true;
        readAgain = true;
    } else {
        const bool wasMissing = s.personFileMissing;
        s.dataFolder = read.state.dataFolder;
        if (s.hasUnread != read.state.hasUnread) traceRefresh(read.state.hasUnread ? "unread=1" : "unread=0");
        s.hasUnread = read.state.hasUnread;
        if (read.persons.read) {
            s.personCount = read.state.personCount;
            s.personNames = read.state.personNames;
            s.personPlaces = read.state.personPlaces;
            s.personFileMissing = read.state.personFileMissing;
            s.personsNotShown = read.state.personsNotShown;
        }
        files->watchFiles();
        QPointer<Form1> alive(q);
        if (!read.persons.result && !wasMissing) showPersonFileMissing(read.persons.result);
        if (!alive) return;
        const bool missingChanged = wasMissing == bool(read.persons.result);
        if (missingChanged || read.persons.changed || laidOut != layoutInputs()) q->layoutBoard();
        if (read.persons.changed) traceRefresh("persons");
    }
    if (readAgain) {
        readAgain = false;
        refresh(std::exchange(tickAgain, false));
    }
}

LayoutInputs Form1::Impl::layoutInputs() const
{
    const kz::BoardState &s = kz::boardState();
    LayoutInputs in{s.boardColumns, s.cellWidth,   s.cellHeight,        s.labelFontSize, s.memoMode,
                    s.personCount,  s.personsNotShown, q->size(), true};
    for (int i = 0; i < shownPersons(s) && in.allShown; ++i)
        in.allShown = label1.exists(i) && label2.exists(i) && !label1[i]->isHidden() && !label2[i]->isHidden();
    return in;
}

void Form1::Impl::alternateCaption()
{
    kz::BoardState &s = kz::boardState();
    if (s.titlePhase) {
        q->setWindowTitle(kBoardCaption);
        s.titlePhase = 0;
    } else {
        q->setWindowTitle(s.hasUnread ? kUnreadCaption : kBoardCaptionAlt);
        s.titlePhase = 1;
    }
    command2->setText(s.hasUnread ? QStringLiteral("伝言") : QStringLiteral("メモ"));
}

// The caption alternates only while the board can be seen: a desktop notice tells of new memos
// while it is covered. Its texts come from other desks, so they are shown as plain text.
void Form1::Impl::memosArrived(const kz::MemoRecord &first, qint32 record, int count, bool atStart)
{
    announcedRecord = record;
    if (atStart) {
        notice->show(QStringLiteral("未読の伝言があります"), QStringLiteral("未読の伝言が %1 件あります").arg(count));
        return;
    }
    const QString caller = withoutTrailingBlanks(first.caller).toHtmlEscaped();
    const QString recipient = withoutTrailingBlanks(first.recipient).toHtmlEscaped();
    QString body = caller.isEmpty() ? QStringLiteral("%1さんへ").arg(recipient)
                                    : QStringLiteral("%1様から %2さんへ").arg(caller, recipient);
    if (count > 1) body += QStringLiteral("（ほか %1 件）").arg(count - 1);
    notice->show(QStringLiteral("伝言が届きました"), body);
}

// One box at a time: refreshes that come while it is open show no second one. It says what to do
// next: at the first start (no shared folder given yet) how to set the board up; for a folder
// without person.dat how to make the list; for a list that cannot be read why.
void Form1::Impl::showPersonFileMissing(const kz::FileResult &why)
{
    if (personBoxOpen) return;
    personBoxOpen = true;
    const kz::BoardState &s = kz::boardState();
    const QString makeList = QStringLiteral("新しい事務所なら「編集」→「名前編集(N)」（Ctrl+N）で名簿を作って下さい。");
    const QString setFolder = QStringLiteral("「ファイル」→「データのパス指定(F)」（Ctrl+F）");
    QString title, text;
    if (why.fault == kz::FileFault::Missing && s.dataFolder.isEmpty()) {
        title = QStringLiteral("はじめに");
        text = QStringLiteral("共有フォルダがまだ指定されていません。\r\n"
                              "1. %1で、事務所の共有フォルダを指定して下さい。\r\n"
                              "2. %2\r\n"
                              "あなたの名前は「オプション」（Ctrl+O）で設定します。")
                   .arg(setFolder, makeList);
    } else if (why.fault == kz::FileFault::Missing) {
        title = QStringLiteral("データファイルが見つかりません");
        text = QStringLiteral("指定したフォルダには、まだ名簿（person.dat）がありません。\r\n%1\r\n"
                              "%2\r\n"
                              "フォルダが違うときは、%3で指定し直して下さい。\r\n"
                              "ファイル サーバにつながっていないだけなら、つながりしだい表示します。")
                   .arg(s.dataFolder, makeList, setFolder);
    } else {
        title = QStringLiteral("名簿を読めません");
        text = why.message();
        if (s.personsNotShown > 0)
            text += QStringLiteral("\r\n初めの %1 人だけを出します。「編集」→「名前編集(N)」（Ctrl+N）で減らして下さい。")
                        .arg(kz::kListCapacity);
    }
    QPointer<Form1> alive(q);
    ui::messageBox(text, ui::Buttons::Ok, title, ui::Icon::None, q);
    if (alive) personBoxOpen = false;
}

// Any change of the window's size, minimising included, closes the destination palette and the
// memo window.
void Form1::Impl::onResize()
{
    unloadWindow(OtherWindow::DestinationPalette);
    unloadWindow(OtherWindow::MemoWindow);
    kz::boardState().paletteOpen = 0;
}

void Form1::Impl::nameClick(Qt::MouseButton button)
{
    kz::BoardState &s = kz::boardState();
    if (s.paletteOpen) return;
    if (s.blankEditOpen) {
        q->cancelEdit();
        return;
    }
    if (!q->cursorInWindow()) return;
    const int k = q->cellAtCursor();
    if (!q->hasCell(k)) return; // a point past the cells names nobody
    openCell(k, button);
}

void Form1::Impl::openCell(int k, Qt::MouseButton button)
{
    kz::BoardState &s = kz::boardState();
    if (nothingRead) return;
    moveKeyCell(k);
    s.selectedIndex = qint16(k);
    if (s.memoMode) {
        openMemoWindow();
        return;
    }
    label2[k]->hide();
    if (s.textEditOpen) {
        q->cancelEdit();
        return;
    }
    const bool prefilled = button != Qt::LeftButton;
    const QRectF r = board::editRect(k, boardLayout(s), prefilled);
    editBox();
    ui::placeTwips(text1, r.left(), r.top(), r.width(), r.height());
    editIndex = k;
    text1->show();
    text1->raise();
    if (prefilled) {
        text1->setText(label2[k]->text());
        s.blankEditOpen = 0;
        s.textEditOpen = 1;
    } else {
        text1->clear();
        text1->setFocus();
        s.blankEditOpen = 1;
    }
}

// The keyboard cursor: the arrow keys, Home and End move it over the cells; Enter on the grid is
// a left click on its name, the menu key or Shift+F10 a right click. While the destination
// palette is open those keys choose a preset there and Enter puts it into the cursor's cell; Esc
// closes the palette as the destination button does.
bool Form1::Impl::boardKey(QKeyEvent *e)
{
    kz::BoardState &s = kz::boardState();
    const int key = e->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up
        || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End;
    const bool enterKey = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool menuKey = key == Qt::Key_Menu || (key == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier);
    if (s.paletteOpen) {
        if (key == Qt::Key_Escape) {
            destinationButton();
            return true;
        }
        if (!arrow && !enterKey) return false;
        client->setFocus();
        keyOnPalette(key);
        return true;
    }
    if (arrow) {
        QList<QRect> places;
        for (int i = 0; i < shownPersons(s) && q->hasCell(i); ++i)
            places.append(label1[i]->geometry().united(label2[i]->geometry()));
        const int k = ui::stepTo(places, keyCell, key);
        if (k >= 0) moveKeyCell(k);
        client->setFocus();
        return true;
    }
    if ((enterKey && client->hasFocus()) || menuKey) {
        if (!q->hasCell(keyCell)) return true;
        if (s.blankEditOpen || s.textEditOpen) q->cancelEdit();
        openCell(keyCell, menuKey ? Qt::RightButton : Qt::LeftButton);
        if (text1 && text1->isVisible()) text1->setFocus();
        return true;
    }
    return false;
}

void Form1::Impl::moveKeyCell(int k)
{
    if (!q->hasCell(k)) {
        keyMark->mark({});
        return;
    }
    keyCell = k;
    const QRect cell = label1[k]->geometry().united(label2[k]->geometry());
    keyMark->mark(cell);
    if (text1) text1->raise();
    ui::setAccessibleFocus(client, label2[k]);
    if (scroll) scroll->ensureVisible(cell.center().x(), cell.center().y(), cell.width() / 2 + 4,
                                      cell.height() / 2 + 4);
}

// What a screen reader says of cell i: the name, and with the destination whose it is.
void Form1::Impl::nameCell(int i)
{
    const kz::BoardState &s = kz::boardState();
    const QString who = withoutTrailingBlanks(s.personNames[std::size_t(i)]);
    const QString where = withoutTrailingBlanks(label2[i]->text());
    label1[i]->setAccessibleName(who);
    label2[i]->setAccessibleName(where.isEmpty() ? who + QStringLiteral(": 行き先なし")
                                                  : who + QStringLiteral(": ") + where);
}

// The user's own cell, where the keyboard cursor starts; the first cell when the user's name is
// not on the board.
int Form1::Impl::ownCell() const
{
    const kz::BoardState &s = kz::boardState();
    for (int i = 0; i < shownPersons(s); ++i)
        if (s.personNames[std::size_t(i)] == s.userName) return i;
    return 0;
}

// Enter: the text in its stored form (commas turned into full stops, no leading blank or double
// quote) becomes the destination of the cell the box stands over and person.dat is saved for
// every desk.
void Form1::Impl::enter()
{
    kz::BoardState &s = kz::boardState();
    const QString text = kz::storableText(text1->text());
    text1->setText(text);
    const int k = editIndex;
    if (!q->hasCell(k)) { // the person left the list while the box was open
        q->cancelEdit();
        return;
    }
    if (!storable(text)) return; // the box stays open with the text
    label2[k]->setText(text);
    nameCell(k);
    s.personPlaces[std::size_t(k)] = text;
    if (text1->hasFocus()) client->setFocus(); // the keyboard goes back to the grid
    text1->hide();
    label2[k]->show();
    s.blankEditOpen = 0;
    savePlace(k);
    s.textEditOpen = 0;
    s.blankEditOpen = 0;
    editIndex = -1;
}

bool Form1::Impl::storable(const QString &text)
{
    const QString why = kz::cp932::unstorableReason(text);
    if (why.isEmpty()) return true;
    ui::messageBox(why, ui::Buttons::Ok, QString(), ui::Icon::Warning, q);
    return false;
}

void Form1::Impl::savePlace(int i)
{
    QPointer<Form1> board(q);
    kz::queueSave(
        [i](const kz::BoardState &s, const kz::DeskPaths &desk) {
            return kz::savePersons(s, desk, kz::PersonsChange::place(i));
        },
        [board](const kz::FileResult &saved) {
            if (saved) return;
            ui::showFailure(QStringLiteral("行き先を保存できませんでした。他の机にはまだ伝わっていません。"),
                            saved.message(), board.data());
        });
}

void Form1::Impl::destinationButton()
{
    kz::BoardState &s = kz::boardState();
    if (nothingRead) return;
    q->cancelEdit();
    if (s.memoMode) return;
    if (s.paletteOpen) {
        unloadWindow(OtherWindow::DestinationPalette);
        s.paletteOpen = 0;
    } else {
        openWindow(OtherWindow::DestinationPalette);
        s.paletteOpen = 1;
        q->activateWindow();
    }
    command1->setFocus();
}

void Form1::Impl::memoButton()
{
    kz::BoardState &s = kz::boardState();
    if (nothingRead) return;
    if (s.paletteOpen) return;
    q->cancelEdit();
    if (s.hasUnread) {
        readNextMemo();
        return;
    }
    s.memoMode = s.memoMode ? 0 : 1;
    q->layoutBoard();
}

// The right button switches memo mode at any time, palette open or memos unread.
void Form1::Impl::memoButtonRight()
{
    kz::BoardState &s = kz::boardState();
    if (nothingRead) return;
    s.memoMode = s.memoMode ? 0 : 1;
    q->layoutBoard();
}

// A click on the desktop's notice of new memos: the board comes to the front and shows the memo
// the notice announced (or, when it was read meanwhile, the next unread one after it), as the
// memo button does.
void Form1::Impl::showWaitingMemo()
{
    Form1::open();
    if (q->isMinimized()) q->showNormal();
    kz::BoardState &s = kz::boardState();
    if (!s.hasUnread || s.paletteOpen) return;
    if (announcedRecord > 0) s.lastShownRecord = announcedRecord - 1;
    memoButton();
}

Form1::Form1()
    : d(std::make_unique<Impl>(this))
{
    static Link link;
    ui::setBoardLink(&link);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kDesignedCaption);
    ui::installFocusFrame();
    ui::setBackColor(this, Qt::black);
    ui::setForeColor(this, kYellow);
    d->startUp();
}

Form1::~Form1() = default;

void Form1::setRefreshEnabled(bool on)
{
    if (!on)
        d->timer1->stop();
    else if (!d->timer1->isActive())
        d->timer1->start();
}

bool Form1::refreshEnabled() const { return d->timer1->isActive(); }

// Sizes the window to the grid and places every person's labels and both buttons. Cells of
// persons added to person.dat since start-up are created here; cells of persons no longer in it
// are hidden.
void Form1::layoutBoard()
{
    const kz::BoardState &s = kz::boardState();
    const board::Layout l = boardLayout(s);
    const int persons = shownPersons(s);
    for (int i = 1; i < persons; ++i) d->createCell(i);

    // The computed width is the client area's; its height is the grid's below the real menu bar.
    // A board larger than the screen's work area is cut to it and scrolls, its layout kept.
    const double width = board::windowWidth(persons, l);
    const int widthPx = ui::pixelsX(width);
    const int gridPx = ui::pixelsY(board::gridHeight(persons, l));
    d->client->resize(widthPx, gridPx);
    int menuPx = menuBar()->heightForWidth(widthPx);
    if (menuPx < 0) menuPx = menuBar()->sizeHint().height();
    QSize size(widthPx, menuPx + gridPx);
    bool tall = false, wide = false;
    if (const QScreen *screen = this->screen()) {
        // The frame the window manager adds: known once the window shows, guessed before.
        const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(8, 32);
        const QSize room = screen->availableGeometry().size() - frame;
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        tall = size.height() > room.height();
        wide = size.width() > room.width();
        if (tall) size = QSize(std::min(size.width() + bar, room.width()), room.height());
        if (wide) size = QSize(room.width(), std::min(size.height() + bar, room.height()));
    }
    // A scroll bar only where the board is larger than the screen: a board that fits shows as
    // designed even where the menu bar is a pixel taller than it said.
    d->scroll->setVerticalScrollBarPolicy(tall ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    d->scroll->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    resize(size);

    const QColor nameBack = s.memoMode ? kOrange : kYellow;
    const QFont nameFont = ui::font(ui::kGothic, kz::usableFontSize(s), true);
    const QFont placeFont = ui::font(ui::kMincho, kz::usableFontSize(s), true);
    for (int i = 0; i < persons; ++i) {
        QLabel *name = d->label1[i];
        name->setFont(nameFont);
        name->setText(s.personNames[std::size_t(i)]);
        const QRectF n = board::nameRect(i, l);
        ui::placeTwips(name, n.left(), n.top(), n.width(), n.height());
        name->show();
        ui::setBackColor(name, nameBack);
    }
    for (int i = 0; i < persons; ++i) {
        QLabel *place = d->label2[i];
        place->setFont(placeFont);
        place->setText(s.personPlaces[std::size_t(i)]);
        const QRectF p = board::destinationRect(i, l);
        ui::placeTwips(place, p.left(), p.top(), p.width(), p.height());
        place->show();
    }
    for (int i = persons; i < std::max(d->label1.size(), d->label2.size()); ++i) {
        if (QLabel *name = d->label1[i]) name->hide();
        if (QLabel *place = d->label2[i]) place->hide();
    }
    for (int i = 0; i < persons; ++i) d->nameCell(i);
    d->moveKeyCell(std::clamp(d->keyCell, 0, std::max(0, persons - 1)));
    if (d->text1) d->text1->raise();

    const QRectF b1 = board::destinationButtonRect(persons, l, width);
    ui::placeTwips(d->command1, b1.left(), b1.top(), b1.width(), b1.height());
    d->command1->show();
    const QRectF b2 = board::memoButtonRect(width);
    ui::placeTwips(d->command2, b2.left(), b2.top(), b2.width(), b2.height());
    d->command2->show();
    // Under the memo button, when person.dat lists more persons than the board can show.
    if (s.personsNotShown > 0) {
        d->notShown->setText(QStringLiteral("ほか %1 人は出せません").arg(s.personsNotShown));
        d->notShown->setToolTip(QStringLiteral("名簿には %1 人いますが、一度に出せるのは %2 人までです。")
                                    .arg(persons + s.personsNotShown)
                                    .arg(kz::kListCapacity));
        ui::placeTwips(d->notShown, b2.left() - 60, b2.bottom() + 120, b2.width() + 120, 700);
        d->notShown->show();
    } else {
        d->notShown->hide();
    }
    // On the empty board, left of the buttons, while the start-up read is under way.
    if (d->startReading && persons == 0) {
        ui::placeTwips(d->loadingNote, 0, 0, b2.left() - 60, board::gridHeight(persons, l));
        d->loadingNote->show();
    } else {
        d->loadingNote->hide();
    }
    d->laidOut = d->layoutInputs();
}

void Form1::cancelEdit()
{
    kz::BoardState &s = kz::boardState();
    if (d->text1) {
        if (d->text1->hasFocus()) d->client->setFocus();
        d->text1->hide();
    }
    // Both the selected cell and the cell the box stood over show their destination again.
    if (hasCell(s.selectedIndex)) d->label2[s.selectedIndex]->show();
    if (hasCell(d->editIndex)) d->label2[d->editIndex]->show();
    d->editIndex = -1;
    s.blankEditOpen = 0;
    s.textEditOpen = 0;
}

void Form1::paintNamesYellow()
{
    const int persons = shownPersons(kz::boardState());
    for (int i = 0; i < persons; ++i)
        if (QLabel *name = d->label1[i]) ui::setBackColor(name, kYellow);
}

void Form1::dropOnKeyboardCell(QLabel *source) { dropOnCell(d->keyCell, source); }

void Form1::printLine(const QString &text) { d->client->print(text); }

// A dropped label's text becomes the destination of the cell under the cursor, saved at once;
// the destination palette closes. A drop that names no shown person changes nothing.
void Form1::dropOnDestination(QLabel *source) { dropOnCell(cellAtCursor(), source); }

void Form1::dropOnCell(int k, QLabel *source)
{
    kz::BoardState &s = kz::boardState();
    if (!source || !hasCell(k) || d->nothingRead) return;
    s.selectedIndex = qint16(k);
    const QString text = kz::storableText(source->text());
    if (!d->storable(text)) return;
    d->label2[k]->setText(text);
    d->nameCell(k);
    s.personPlaces[std::size_t(k)] = text;
    d->savePlace(k);
    s.paletteOpen = 0;
    unloadWindow(OtherWindow::DestinationPalette);
}

QRectF Form1::outerTwips() const { return ui::outerTwips(this); }

bool Form1::cursorInWindow() const
{
    const QPoint px = ui::cursorPos();
    return board::inWindow(ui::twipsX(px.x()), ui::twipsY(px.y()), outerTwips());
}

// The grid's real top-left corner on the screen stands for the window's frame and menu bar, so
// the cell found is the one under the cursor on any platform and at any DPI.
int Form1::cellAtCursor() const
{
    const QPoint px = ui::cursorPos();
    const QPoint origin = d->client->mapToGlobal(QPoint(0, 0)); // where the grid is scrolled to
    return board::cellAt(ui::twipsX(px.x()), ui::twipsY(px.y()), ui::twipsX(origin.x()),
                         ui::twipsY(origin.y()), boardLayout(kz::boardState()));
}

bool Form1::hasCell(int index) const
{
    return index >= 0 && index < shownPersons(kz::boardState()) && d->label1.exists(index)
        && d->label2.exists(index);
}

void Form1::restartAt(double leftTwips, double topTwips)
{
    // The board is the only window for a moment: keep the process from ending meanwhile.
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    unload();
    nextStartAt = QPointF(leftTwips, topTwips);
    open();
    QApplication::setQuitOnLastWindowClosed(quitOnClose);
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    d->onResize();
}

void Form1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) d->onResize();
}

// A save still under way is waited for, so that nothing typed is lost.
void Form1::onUnload()
{
    d->timer1->stop();
    d->timer2->stop();
    unloadWindow(OtherWindow::DestinationPalette);
    unloadWindow(OtherWindow::MemoWindow);
    ui::finishSaves(ui::kFinishSavesMs);
}

// The search reads the memo file on the desk's file queue, so a share that stalls never holds the
// window; a press while a search runs starts no second one.
void Form1::readNextMemo() { kz::reading::next(showReading); }

namespace {

// An edit menu command over all the user's memos: after the user's OK to the question, the
// reading's operation; a failure told under its header when the file work ends.
void allMemos(const QString &question, const QString &failed,
              void (*operation)(std::function<void(const kz::FileResult &)>))
{
    if (ui::messageBox(question, ui::Buttons::OkCancel, ui::applicationTitle()) != ui::kOk) return;
    operation([failed](const kz::FileResult &done) {
        if (!done) ui::showFailure(failed, done.message());
    });
}

} // namespace

void Form1::restoreAllMemos()
{
    allMemos(QStringLiteral("伝言メモを復活します"), QStringLiteral("伝言メモを復活できませんでした。"),
             kz::reading::restoreAll);
}

void Form1::deleteAllMemos()
{
    allMemos(QStringLiteral("伝言メモを削除します"), QStringLiteral("伝言メモを削除できませんでした。"),
             kz::reading::deleteAll);
}
