// Where the board's start-up time goes: the steps of the board program's main, timed from the
// moment main is entered, to the first painted board. Run in a desk's working directory:
//   cd demo/desk && QT_QPA_PLATFORM=offscreen build-perf/bench/startup_phases
#include "mainwindow/Form1.h"
#include "ui/Fonts.h"
#include "ui/Style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

QElapsedTimer g_clock;

void mark(const char *step)
{
    std::fprintf(stderr, "%8.2f ms  %s\n", double(g_clock.nsecsElapsed()) / 1e6, step);
}

// The end of the first paint of a top-level window: its Paint event is handled, then the flush.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_seen && o->isWidgetType()) {
            m_seen = true;
            mark("first paint event");
            QTimer::singleShot(0, [] {
                mark("first paint flushed");
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv)
{
    g_clock.start();
    QApplication app(argc, argv);
    mark("QApplication");
    QApplication::setApplicationName(QStringLiteral("風見盤"));
    ui::installStyle();
    ui::installFontSubstitutes();
    mark("font substitutes");
    FirstPaint first;
    app.installEventFilter(&first);
    Form1::open();
    mark("Form1 loaded (start-up sequence done)");
    return QApplication::exec();
}
