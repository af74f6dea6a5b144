// The window services: twips and pixels, control arrays, the manual drag, message boxes and the
// mouse cursor, driven through real widgets on the offscreen platform at 96 dpi.
#include "ui/Controls.h"
#include "ui/Cursor.h"
#include "ui/Events.h"
#include "ui/Fonts.h"
#include "ui/ManualDrag.h"
#include "ui/MessageBox.h"
#include "ui/PixelFrame.h"
#include "ui/Style.h"
#include "ui/Twips.h"

#include "support/TestMain.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class TestWindowServices : public QObject {
    Q_OBJECT
private slots:
    void twipsAndPixels_data();
    void twipsAndPixels();
    void placeTwipsTilesTouchingControls();
    void labelArrayCopiesElementZeroAndReportsIndex();
    void enterCallsHandlerOnly_data();
    void enterCallsHandlerOnly();
    void dragDropsOnTargetUnderCursor();
    void dragReleasedElsewhereDropsNothing();
    void messageBoxKeepsTimersTicking();
    void messageBoxIsAsWideAsItsTitle();
    void messageBoxCentresOnItsWindow();
    void framesLieOnWholeDevicePixels_data();
    void framesLieOnWholeDevicePixels();
    void cursorIsReadAndSet();
    void japaneseFacesResolveToInstalledFonts();
    void deferredIconIsMadeOnceWhenFirstDrawn();
    // Last: it changes the application's style for what follows.
    void styleShowsTheMenuBarArrowAsTheDesktopDoes();
};

// At 96 dpi one pixel is 1440 / 96 = 15 twips. So 1000 twips is 66.67, which rounds to 67. The
// halves 37.5 / 15 = 2.5 and 52.5 / 15 = 3.5 go to their even neighbours, 2 and 4, and -300 gives
// -20.
void TestWindowServices::twipsAndPixels_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("one pixel") << 15.0 << 1;
    QTest::newRow("a cell") << 1000.0 << 67;
    QTest::newRow("half rounds to even, down") << 37.5 << 2;
    QTest::newRow("half rounds to even, up") << 52.5 << 4;
    QTest::newRow("negative") << -300.0 << -20;
}

void TestWindowServices::twipsAndPixels()
{
    QFETCH(double, twips);
    QFETCH(int, pixels);
    QCOMPARE(ui::twipsPerPixelX(), 15.0);
    QCOMPARE(ui::twipsPerPixelY(), 15.0);
    QCOMPARE(ui::pixelsX(twips), pixels);
    QCOMPARE(ui::pixelsY(twips), pixels);
    // The way back is an exact multiply and does not undo the rounding: the 67 pixels of the
    // 1000-twip row give 1005 twips.
    QCOMPARE(ui::twipsX(pixels), pixels * 15.0);
}

// Two 1000-twip cells side by side must touch with no gap or overlap. Their widths must also add
// up to pixelsX(2000) = 133, not 2 × 67 = 134, so the two labels share the rounding.
void TestWindowServices::placeTwipsTilesTouchingControls()
{
    QWidget window;
    QLabel a(&window), b(&window);
    ui::placeTwips(&a, 0, 0, 1000, 300);
    ui::placeTwips(&b, 1000, 0, 1000, 300);
    QCOMPARE(a.geometry().right() + 1, b.geometry().left());
    QCOMPARE(a.width() + b.width(), ui::pixelsX(2000));
    ui::placeTwips(&a, 0, 0, -500, 300); // a size the window refuses becomes empty
    QCOMPARE(a.width(), 0);
}

// Element 0 is made with the array. Each later load copies its name, colour, border and alignment,
// and one press handler serves every element and is told the index.
void TestWindowServices::labelArrayCopiesElementZeroAndReportsIndex()
{
    QWidget window;
    ui::LabelArray labels(&window, QStringLiteral("Label1"));
    ui::setBackColor(labels[0], ui::rgb(255, 255, 0));
    ui::setSingleBorder(labels[0], true);
    labels[0]->setAlignment(Qt::AlignCenter);
    QList<QPair<int, Qt::MouseButton>> presses;
    labels.onMousePress([&](int i, Qt::MouseButton b) { presses.append({i, b}); });

    // Loading only index 3 leaves 1 and 2 empty, but size counts up to the highest index, so it is
    // 4.
    QLabel *third = labels.load(3);
    QCOMPARE(labels.size(), 4);
    QVERIFY(!labels.exists(1));
    QVERIFY(labels[1] == nullptr);
    // Loading an index that already exists returns the same label and makes no second one.
    QCOMPARE(labels.load(3), third);
    QCOMPARE(third->objectName(), QStringLiteral("Label1"));
    QCOMPARE(third->property("index").toInt(), 3);
    // Loaded elements start hidden; the test shows this one before it presses it.
    QVERIFY(third->isHidden());
    QCOMPARE(third->palette().color(QPalette::Window), QColor(255, 255, 0));
    QCOMPARE(third->frameStyle(), int(QFrame::Box | QFrame::Plain));
    QCOMPARE(third->alignment(), Qt::AlignCenter);

    window.show();
    third->show();
    QTest::mousePress(third, Qt::RightButton);
    QTest::mousePress(labels[0], Qt::LeftButton);
    QCOMPARE(presses, (QList<QPair<int, Qt::MouseButton>>{{3, Qt::RightButton}, {0, Qt::LeftButton}}));

    labels.unload(3);
    // With 3 gone the size falls back to 1, because 1 and 2 were never loaded.
    QCOMPARE(labels.size(), 1);
    labels.unload(0); // element 0 belongs to the design and stays
    QVERIFY(labels.exists(0));
}

void TestWindowServices::enterCallsHandlerOnly_data()
{
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<int>("key");
    QTest::newRow("text box, Enter") << false << int(Qt::Key_Return);
    QTest::newRow("text box, keypad Enter") << false << int(Qt::Key_Enter);
    QTest::newRow("multi-line box, Enter") << true << int(Qt::Key_Return);
    QTest::newRow("multi-line box, keypad Enter") << true << int(Qt::Key_Enter);
}

// Enter in a box calls its handler: the box breaks no line and a shortcut of the window on Enter
// does not fire; every other key still edits the box.
void TestWindowServices::enterCallsHandlerOnly()
{
    QFETCH(bool, multiLine);
    QFETCH(int, key);
    QWidget window;
    QWidget *box = multiLine ? static_cast<QWidget *>(new QTextEdit(&window)) : new QLineEdit(&window);
    auto text = [&] {
        return multiLine ? static_cast<QTextEdit *>(box)->toPlainText() : static_cast<QLineEdit *>(box)->text();
    };
    int entered = 0, shortcuts = 0;
    ui::onEnter(box, [&] { ++entered; });
    // A window shortcut on the same key. Its count staying at 0 shows that the box took the key,
    // not only that it reacted to it.
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key(key)), &window);
    QObject::connect(shortcut, &QShortcut::activated, &window, [&] { ++shortcuts; });
    window.show();
    window.activateWindow();
    // A window shortcut fires only while its window is active, so without this wait a zero count
    // would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();

    QTest::keyClicks(box, QStringLiteral("ab"));
    QTest::keyClick(box, Qt::Key(key));
    // Shift with Enter must also reach the handler and insert no line; that is why entered ends at
    // 2.
    QTest::keyClick(box, Qt::Key(key), Qt::ShiftModifier);
    QTest::keyClicks(box, QStringLiteral("c"));
    QCOMPARE(entered, 2);
    QCOMPARE(shortcuts, 0);
    // "abc" shows that neither Enter changed the text and that typing still works afterwards.
    QCOMPARE(text(), QStringLiteral("abc"));
}

namespace {

// A palette window with one draggable label and a board window with a drop target beside it.
struct DragScene {
    // Two top-level windows; the palette sits at y 300, below the board, so neither covers the
    // other.
    QWidget palette, board;
    // These are declared after the windows they are parented to, so those windows exist first, and
    // the windows delete them on destruction.
    QLabel *source = new QLabel(QStringLiteral("会議"), &palette);
    QLabel *target = new QLabel(QStringLiteral("在席"), &board);
    QLabel *other = new QLabel(QStringLiteral("山田"), &board);
    QList<QLabel *> drops;

    DragScene()
    {
        palette.setGeometry(0, 300, 100, 60);
        source->setGeometry(5, 5, 80, 20);
        board.setGeometry(0, 0, 200, 100);
        target->setGeometry(10, 10, 80, 20);
        other->setGeometry(100, 10, 80, 20);
        // Only target takes drops; other and the palette show the cases where nothing is dropped.
        ui::acceptDrops(target, [this](QLabel *s) { drops.append(s); });
        board.show();
        palette.show();
    }
    // A press alone does not start the drag; beginDrag starts it on the pressed label.
    void press() { QTest::mousePress(source, Qt::LeftButton); ui::beginDrag(source); }
    void releaseOver(QWidget *w)
    {
        // The target is found under the cursor, so the cursor is moved to the middle of w before
        // the release is sent there.
        QCursor::setPos(w->mapToGlobal(w->rect().center()));
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
    }
};

} // namespace

void TestWindowServices::dragDropsOnTargetUnderCursor()
{
    DragScene scene;
    scene.press();
    QVERIFY(ui::dragging());
    // A drag in progress holds an override cursor, and the end of the drag removes it.
    QVERIFY(QApplication::overrideCursor() != nullptr);
    scene.releaseOver(scene.target);
    QVERIFY(!ui::dragging());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The drop handler receives the dragged source label itself, so the target can read its text.
    QCOMPARE(scene.drops, QList<QLabel *>{scene.source});
    QCOMPARE(scene.drops.front()->text(), QStringLiteral("会議"));
}

void TestWindowServices::dragReleasedElsewhereDropsNothing()
{
    DragScene scene;
    scene.press();
    scene.releaseOver(scene.other);  // a label that takes no drops
    // A second drag after the first one ended shows that a release elsewhere leaves no drag
    // half-open.
    scene.press();
    scene.releaseOver(scene.source); // the palette itself
    QVERIFY(scene.drops.isEmpty());
    QVERIFY(!ui::dragging());
}

// messageBox blocks until the box closes, yet the 20 ms timer must keep counting while it is open.
void TestWindowServices::messageBoxKeepsTimersTicking()
{
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QString title, text;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Poll every 10 ms and close only once three ticks have passed, so the ticks can only have
        // happened while the box was up.
        if (!box || ticks < 3) return;
        title = box->windowTitle();
        text = box->text();
        box->reject();
    });
    closer.start(10);
    const int result = ui::messageBox(QStringLiteral("一行目\r\n二行目"), ui::Buttons::OkCancel);
    // Rejecting an OkCancel box returns the cancel code.
    QCOMPARE(result, ui::kCancel);
    QVERIFY(ticks >= 3);
    // With no title given, the box uses the default title.
    QCOMPARE(title, QStringLiteral("風見盤"));
    // A CR LF pair in the text becomes a single line feed.
    QCOMPARE(text, QStringLiteral("一行目\n二行目"));
}

void TestWindowServices::messageBoxIsAsWideAsItsTitle()
{
    const QString title = QStringLiteral("データファイルが見つかりません（共有フォルダの確認）");
    int width = 0, needed = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Measure only once the box is visible, when its size has been laid out.
        if (!box || !box->isVisible()) return;
        QFont bold = box->font();
        bold.setBold(true);
        width = box->width();
        needed = QFontMetrics(bold).horizontalAdvance(title);
        box->accept();
    });
    closer.start(10);
    ui::messageBox(QStringLiteral("OK?"), ui::Buttons::Ok, title);
    QVERIFY2(width > needed, qPrintable(QStringLiteral("%1 <= %2").arg(width).arg(needed)));
}

// A box raised without naming its window belongs to the active one, and stands over its centre.
void TestWindowServices::messageBoxCentresOnItsWindow()
{
    QWidget window;
    window.setGeometry(300, 200, 400, 300);
    window.show();
    // The box is given no parent and takes the active window, so the window must be active before
    // it is raised.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QRect shown;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        shown = box->frameGeometry();
        box->accept();
    });
    closer.start(10);
    ui::messageBox(QStringLiteral("中央に"));
    QVERIFY(!shown.isEmpty());
    // A tolerance of 4 pixels in x + y allows for frame sizes that are rounded.
    QVERIFY2((shown.center() - window.frameGeometry().center()).manhattanLength() <= 4,
             qPrintable(QStringLiteral("box at %1,%2").arg(shown.center().x()).arg(shown.center().y())));
}

void TestWindowServices::framesLieOnWholeDevicePixels_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("125 %") << 1.25;
    QTest::newRow("150 %") << 1.5;
    QTest::newRow("200 %") << 2.0;
}

// A one-pixel frame at any scale: each edge exactly one device pixel of the colour, the pixel
// inside it untouched (a frame on a fractional pixel shows doubled or blurred).
void TestWindowServices::framesLieOnWholeDevicePixels()
{
    QFETCH(double, ratio);
    const QRect logical(0, 0, 41, 21); // odd sizes land between device pixels at 125 % and 150 %
    // The device size rounds logical × ratio. At 1.25 that is 51.25 → 51 by 26.25 → 26, and at 1.5
    // it is 61.5 → 62 by 31.5 → 32.
    QImage image(int(41 * ratio + 0.5), int(21 * ratio + 0.5), QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDevicePixelRatio(ratio);
    {
        // The painter is closed at the end of its block, before the pixels are read.
        QPainter p(&image);
        ui::drawPixelFrame(p, logical, 1, Qt::black);
    }
    const int w = image.width(), h = image.height();
    // Only pure black counts, so a blended grey edge fails both the edge check and the inner
    // check.
    const auto black = [&image](int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); };
    for (int y = 0; y < h; ++y) {
        // The outer columns must be black for their whole height, and the next column in must not
        // be, apart from the corner rows; the line is then exactly one device pixel wide.
        QVERIFY(black(0, y) && black(w - 1, y));
        if (y > 0 && y < h - 1) QVERIFY2(!black(1, y) && !black(w - 2, y), qPrintable(QString::number(y)));
    }
    for (int x = 0; x < w; ++x) {
        QVERIFY(black(x, 0) && black(x, h - 1));
        if (x > 0 && x < w - 1) QVERIFY(!black(x, 1) && !black(x, h - 2));
    }
}

void TestWindowServices::cursorIsReadAndSet()
{
    ui::setCursorPos(QPoint(80, 90));
    QCOMPARE(ui::cursorPos(), QPoint(80, 90));
}

void TestWindowServices::japaneseFacesResolveToInstalledFonts()
{
    // The face itself where installed (Windows with Japanese fonts), else one of its
    // substitutes that is installed; the vertical face is never asked of the host by its name.
    for (const QString &face : {ui::kGothic, ui::kPGothic, ui::kMincho, QStringLiteral("@") + ui::kPGothic}) {
        // The resolved font must keep the bold that was asked for, whichever family it lands on.
        const QFontInfo info(ui::font(face, 9.75, true));
        const QString family = ui::installedFamily(face);
        // The resolved family may equal the face it was asked for only when that face is
        // installed.
        QVERIFY2(family != face || QFontDatabase::hasFamily(face), qPrintable(face + QStringLiteral(" → ") + family));
        QVERIFY2(QFontDatabase::hasFamily(family), qPrintable(face + QStringLiteral(" → ") + family));
        QVERIFY(info.bold());
    }
    // The vertical "@" face resolves to the same family as its horizontal face.
    QCOMPARE(ui::installedFamily(QStringLiteral("@") + ui::kPGothic), ui::installedFamily(ui::kPGothic));
    // A size of 0 falls back to 9.75 points.
    QCOMPARE(ui::font(ui::kGothic, 0).pointSizeF(), 9.75);
}

// The two slots defined below are declared in the class above, which is all moc needs; their
// bodies can follow this point.
KZTEST_MAIN(TestWindowServices)
#include "tst_window_services.moc"

void TestWindowServices::deferredIconIsMadeOnceWhenFirstDrawn()
{
    int made = 0;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    const QIcon icon = ui::deferredIcon([&] {
        ++made;
        return QIcon(red);
    });
    // Copies of an icon share its factory, so drawing the copy makes the icon for the original
    // too.
    const QIcon copy = icon; // as a widget keeps it
    QVERIFY(!icon.isNull());
    // Creating the icon and asking isNull do not run the factory.
    QCOMPARE(made, 0);
    QCOMPARE(copy.pixmap(16, 16).toImage(), red.toImage());
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    // The original already has the icon its copy made, so the factory ran exactly once.
    QCOMPARE(made, 1);
}

// The arrow of a menu bar too narrow for its menus is read only when drawn, and is then the
// desktop style's own.
void TestWindowServices::styleShowsTheMenuBarArrowAsTheDesktopDoes()
{
    // The desktop's arrow is read before installStyle replaces the application style.
    const QIcon desktop = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ui::installStyle();
    QMainWindow w;
    for (const QString &menu : {QStringLiteral("ファイル(&F)"), QStringLiteral("編集(&E)"), QStringLiteral("ヘルプ(&H)")})
        w.menuBar()->addMenu(menu)->addAction(QStringLiteral("項目"));
    // At 60 pixels wide the three menus do not fit, so the menu bar shows its extension arrow.
    w.resize(60, 80);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // This is the name Qt gives the menu bar's extension button.
    auto *arrow = w.menuBar()->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(arrow);
    // The button appears once the menu bar is laid out, which can happen after show, hence the
    // retrying check.
    QTRY_VERIFY(arrow->isVisible());
    QVERIFY(!arrow->icon().isNull());
    // Sizes and pixels must match the desktop icon at 8, 16 and 32 pixels.
    QCOMPARE(arrow->icon().availableSizes(), desktop.availableSizes());
    for (const int size : {8, 16, 32})
        QCOMPARE(arrow->icon().pixmap(size, size).toImage(), desktop.pixmap(size, size).toImage());
}
