// 風見盤 — the board program. Starts the board window in its desk folder: the current folder,
// the one given with --desk, or its own one when started from the desktop's menu (--own-desk).
// One board per desk: a second start there brings the running one to the front.
#include "app/OneBoard.h"
#include "app/StartOptions.h"
#include "board/DataFiles.h"
#include "board/FileQueue.h"
#include "board/HostFiles.h"
#include "mainwindow/BoardRefresh.h"
#include "mainwindow/Form1.h"
#include "ui/DesktopNotice.h"
#include "ui/Events.h"
#include "ui/Fonts.h"
#include "ui/MessageBox.h"
#include "ui/Saving.h"
#include "ui/Style.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

#include <cstdio>
#include <memory>

namespace {

// UTF-8 into a pipe or a file, the text itself into a console, as kazamiban-ctl writes. A board
// started from a shortcut or a menu has nowhere to write: there, once a window can be shown, the
// text shows in a message box as well.
void say(FILE *to, const QString &text)
{
    kz::writeStandardStream(to, text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
    if (!kz::isSeen(to) && qobject_cast<QApplication *>(QCoreApplication::instance()))
        ui::messageBox(text.trimmed(), ui::Buttons::Ok, QString(),
                       to == stderr ? ui::Icon::Critical : ui::Icon::Information);
}

// Asks for no window: the usage text, or switching the start at login. Such a run needs no
// display.
bool windowless(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h" || a.startsWith("--autostart")) return true;
    }
    return false;
}

int runWindowless(int argc, char **argv)
{
#ifdef Q_OS_WIN
    // From a shortcut (no console) what the run says shows in a message box, which needs a
    // window system; Windows always has one.
    std::unique_ptr<QCoreApplication> app;
    if (kz::isSeen(stdout) && kz::isSeen(stderr))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QString error;
    const std::optional<app::StartOptions> options =
        app::parseStartOptions(QCoreApplication::arguments().mid(1), error);
    if (!options) {
        say(stderr, QStringLiteral("kazamiban: ") + error + QLatin1Char('\n') + app::startUsage());
        return 2;
    }
    if (options->autostart) {
        QString done;
        error = app::switchAutostart(*options->autostart, done);
        say(error.isEmpty() ? stdout : stderr, error.isEmpty() ? done : QStringLiteral("kazamiban: ") + error);
        return error.isEmpty() ? 0 : 1;
    }
    say(stdout, app::startUsage());
    return 0;
}

// The board's icon in every size it is drawn in. The files are read as the PNG they are: left to
// find a file's format, Qt loads every image format plugin it has to ask each of them.
QIcon boardIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImageReader file(QStringLiteral(":/kazamiban/icons/%1.png").arg(size), "png");
        file.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(file.read()));
    }
    return icon;
}

} // namespace

int main(int argc, char **argv)
{
    traceRefresh("main"); // how the start-up benchmark tells loading from the work in main
    if (windowless(argc, argv)) return runWindowless(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("風見盤"));
    QGuiApplication::setDesktopFileName(ui::kDesktopId);
    ui::installStyle();

    QString error;
    const std::optional<app::StartOptions> options =
        app::parseStartOptions(QApplication::arguments().mid(1), error);
    if (!options) {
        say(stderr, QStringLiteral("kazamiban: ") + error + QLatin1Char('\n') + app::startUsage());
        return 2;
    }
    error = app::enterDesk(*options);
    if (!error.isEmpty()) {
        say(stderr, QStringLiteral("kazamiban: ") + error);
        return 1;
    }

    // The board and its file work use this desk from here on.
    kz::setProcessDesk(kz::DeskPaths::process());
    app::OneBoard one(kz::processDesk().workDir);
    if (one.handedToRunning()) return 0;
    // What the first sight of the board does not need comes after it: the window's icon, and
    // answering later starts in this desk (which wait for the desk's lock meanwhile).
    ui::afterFirstPaint(&one, [&one] {
        // Read when the window system first asks for it: X11 and Windows at once, some never.
        QApplication::setWindowIcon(ui::deferredIcon(boardIcon));
        // A later start in this desk: the box the board waits on, else the board, comes to the
        // front.
        one.listen([] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                box->raise();
                box->activateWindow();
                return;
            }
            Form1 *board = Form1::open();
            if (board->isMinimized()) board->showNormal();
        });
    });

    ui::installFontSubstitutes();
    Form1::open();
    const int code = QApplication::exec();
    // 終了 ends the board without closing its window: a save still under way ends first.
    ui::finishSaves(ui::kFinishSavesMs);
    // Then the file queue's thread: nothing runs on after main returns.
    return kz::endDeskQueue(code);
}
