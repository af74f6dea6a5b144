// The yardstick for the board's start-up: a minimal Qt Widgets window showing one Japanese label,
// in the same Japanese face the board uses. scripts/bench-startup.sh starts it and the board the
// same way and compares the time to the first painted window and the resident memory. Like the
// board, it stamps the moment main is entered when KAZAMIBAN_TRACE_REFRESH is set, so that the
// script can tell loading from the work in main.
#include "ui/Fonts.h"

#include <QApplication>
#include <QLabel>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (std::getenv("KAZAMIBAN_TRACE_REFRESH")) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::fprintf(stderr, "kazamiban-trace main %lld\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    }
    QApplication app(argc, argv);
    ui::installFontSubstitutes();
    QLabel label(QStringLiteral("行き先案内板　［風見盤］"));
    label.setFont(ui::font(ui::kGothic, 10, true));
    label.show();
    return QApplication::exec();
}
