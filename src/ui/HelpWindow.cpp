/*
 * Opens a single help window with a guide to the board. The window is kept in a static QPointer:
 * the first call builds it, with a text browser showing the HTML guide, places it and hooks Esc to
 * close it. Later calls only show and raise it. WA_DeleteOnClose destroys the window on close and
 * nulls the pointer, so the next call builds it afresh.
 */
#include "ui/HelpWindow.h"

#include "ui/Events.h"
#include "ui/Fonts.h"
#include "ui/Placement.h"
#include "ui/Twips.h"

#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

namespace ui {

namespace {

// The guide as Japanese HTML, stored as a UTF-8 raw string and decoded with fromUtf8 when set.
const char *const kGuide = R"(
<h2>風見盤の使い方</h2>
<p>風見盤は事務所の行き先案内板です。一人に一つの枠があり、黄色の名前の下に今の行き先が出ます。
どの机の風見盤も同じデータフォルダの person.dat を 3 秒ごとに読み直すので、
だれかが行き先を変えると数秒で全員の案内板に出ます。</p>
<h3>行き先を変える</h3>
<ul>
<li>名前を<b>左クリック</b>すると、行き先の欄に空の入力欄が開きます。行き先を入力して
<b>Enter</b> を押すと保存されます。<b>Esc</b> で取り消します。</li>
<li>名前を<b>右クリック</b>すると、今の行き先が入った幅の広い入力欄が開きます。
入力欄をクリックしてから書き直し、Enter で保存します。</li>
<li>入力した「,」（半角のカンマ）は「.」に置き換えて保存されます。</li>
<li>赤い<b>「行先」</b>ボタンを押すと、登録済みの行き先の一覧が案内板の下に開きます。
行き先をマウスでつかんで、人の行き先の欄（水色）に落とすと、その人の行き先になります。
もう一度「行先」を押すと一覧は閉じます。</li>
</ul>
<h3>伝言メモ</h3>
<ul>
<li>桃色の<b>「メモ」</b>ボタンを押すとメモモードになり、名前がオレンジ色になります。
名前をクリックすると、その人あての伝言メモが開きます。</li>
<li>自分あての未読の伝言があると、題名が「伝言あります」と交互に変わり、ボタンが
<b>「伝言」</b>になります。押すたびに未読の伝言を一件ずつ表示します。</li>
<li>メモボタンの<b>右クリック</b>では、未読の伝言があっても、一覧が開いていても、いつでも
メモモードを切り替えられます（伝言を読むのは左クリック）。</li>
</ul>
<h3>キーボードだけで使う</h3>
<ul>
<li><b>Tab</b> で「行先」「メモ」ボタンと案内板の枠の間を移ります。枠の上では赤い枠のカーソルが
自分の枠から始まり、<b>矢印キー</b>、<b>Home</b>、<b>End</b> で動きます。</li>
<li><b>Enter</b> は名前の左クリック、<b>アプリケーション キー</b>か <b>Shift+F10</b> は右クリックと同じです。
メモモードでは Enter でその人あての伝言メモが開きます。</li>
<li>行き先の一覧や伝言元の一覧が開いている間は、矢印キーで選んで Enter で入れます。</li>
<li><b>Esc</b> はどの画面でも「戻る」「ｷｬﾝｾﾙ」と同じで、何も保存せずに閉じます。</li>
</ul>
<h3>設定</h3>
<ul>
<li>ファイル → データのパス指定：共有データフォルダを指定します。</li>
<li>編集：名前、行き先、伝言元の一覧を編集します。過去のメモの復活と全メモの削除もここです。</li>
<li>オプション：横に並べる人数、枠の幅と高さ、文字の大きさ、あなたの名前を設定します。</li>
</ul>
)";

} // namespace

void showHelp(QWidget *parent)
{
    static QPointer<QWidget> window;
    if (!window) {
        // The Qt::Window flag makes the window a top-level window of its own, while the parent
        // still owns it and destroys it along with itself.
        window = new QWidget(parent, Qt::Window);
        window->setObjectName(QStringLiteral("HelpWindow"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("風見盤 ヘルプ"));
        auto *text = new QTextBrowser(window);
        text->setFont(font(kPGothic, 10.5));
        text->setHtml(QString::fromUtf8(kGuide));
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(text);
        window->resize(520, 480);
        // Over the middle of the board, but whole on the screen: the board stands at the
        // screen's corner, and a window centred on it would have its title bar above the screen.
        // The native window is made first, so that its frame counts.
        window->winId();
        const QSize outer = window->frameGeometry().size();
        const QWidget *over = parent ? parent->window() : nullptr;
        // Without a parent, the centre is set to half the window's size, so the window's corner
        // starts at (0,0) before keptOnScreen adjusts it.
        const QPoint centre = over ? over->frameGeometry().center() : QPoint(outer.width() / 2, outer.height() / 2);
        const QPoint at = keptOnScreen(centre - QPoint(outer.width() / 2, outer.height() / 2), outer);
        placeOuter(window, {twipsX(at.x()), twipsY(at.y())});
        // Esc closes the window, and with WA_DeleteOnClose it is then destroyed.
        onEscape(window, [w = window.data()] { w->close(); });
    }
    // A window that already exists is shown again and brought to the front.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace ui
