// Where the board's start-up time goes: the steps of the board program's main, timed from the
// moment main is entered, to the first painted board. Run in a desk's working directory:
//   cd demo/desk && QT_QPA_PLATFORM=offscreen build-perf/bench/startup_phases
// With --minimal the same steps make bench/minimal_window's window instead of the board. Both
// end once the first paint is flushed, so that the CPU time of the whole start can be compared
// (perf stat -r 30 … startup_phases [--minimal]), which a busy machine disturbs less than the
// time on the clock.
#include "mainwindow/Form1.h"
#include "ui/Fonts.h"
#include "ui/Style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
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
    const bool minimal = QCoreApplication::arguments().contains(QStringLiteral("--minimal"));
    if (!minimal) {
        QApplication::setApplicationName(QStringLiteral("風見盤"));
        ui::installStyle();
    }
    ui::installFontSubstitutes();
    mark("font substitutes");
    FirstPaint first;
    app.installEventFilter(&first);
    if (minimal) {
        QLabel label(QStringLiteral("行き先案内板　［風見盤］"));
        label.setFont(ui::font(ui::kGothic, 10, true));
        label.show();
        mark("label shown");
        return QApplication::exec();
    }
    Form1::open();
    mark("Form1 loaded (start-up sequence done)");
    return QApplication::exec();
}
