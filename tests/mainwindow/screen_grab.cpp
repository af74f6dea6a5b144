// Reads the real screen for the real-display test: prints the colour most pixels of a rectangle
// show ("R G B"), and saves the rectangle as a PNG when a file is named (the screenshots of docs/).
// Usage: screen_grab X Y WIDTH HEIGHT [FILE.png]
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fputs("usage: screen_grab X Y WIDTH HEIGHT [FILE.png]\n", stderr);
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    const QImage image = screen->grabWindow(0, args[1].toInt(), args[2].toInt(), args[3].toInt(),
                                            args[4].toInt()).toImage();
    if (image.isNull()) return 1;
    if (args.size() > 5 && !image.save(args[5])) return 1;
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) & 0xffffff];
    const auto most = std::max_element(counts.cbegin(), counts.cend());
    std::printf("%d %d %d\n", qRed(most.key()), qGreen(most.key()), qBlue(most.key()));
    return 0;
}
