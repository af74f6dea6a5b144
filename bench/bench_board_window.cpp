// The refresh tick of the real board window (Timer1's handler, the file reads on the desk's file
// queue and the layout of what they read, together) on a desk of 101 persons: when nothing
// changed, and after another desk changed person.dat. Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise; painting happens later in the event loop and is not part of the
// tick.
#include "BenchDesk.h"

#include "board/DataFiles.h"
#include "board/FileQueue.h"
#include "mainwindow/Form1.h"
#include "ui/Fonts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

namespace {

bench::Desk *g_desk = nullptr;

// One tick, until what it read is on the board.
void timer1Tick()
{
    QTimer *t = Form1::loaded()->findChild<QTimer *>(QStringLiteral("Timer1"));
    QMetaObject::invokeMethod(t, "timeout");
    kz::deskQueue().waitUntilIdle(10000);
}

void BoardTickNoChange(benchmark::State &state)
{
    timer1Tick();
    QCoreApplication::processEvents();
    for (auto _ : state) timer1Tick();
}
BENCHMARK(BoardTickNoChange)->Unit(benchmark::kMicrosecond);

void BoardTickPersonsChanged(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents(); // the paint of the last change, outside the tick
        g_desk->changePersonsElsewhere();
        state.ResumeTiming();
        timer1Tick();
    }
}
BENCHMARK(BoardTickPersonsChanged)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    bench::Desk desk(101, 10);
    g_desk = &desk;
    desk.state.boardColumns = 10;
    desk.state.paletteRows = 5;
    desk.state.cellWidth = 1200;
    desk.state.cellHeight = 300;
    desk.state.labelFontSize = 10;
    kz::saveSettings(desk.state, desk.paths);
    desk.age();
    kz::setProcessDesk(desk.paths); // the desk the board works on
    QApplication app(argc, argv);
    ui::installFontSubstitutes();
    Form1::open();
    kz::deskQueue().waitUntilIdle(30000); // the board's start-up read
    QCoreApplication::processEvents();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
