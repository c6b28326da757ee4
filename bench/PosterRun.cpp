// The program as a whole process, for the benchmark: starts the main window offscreen (not shown), opens a picture
// through the open dialog and then
//   poster_run print PICTURE PDF WIDTH [HEIGHT]  types the poster's width (and height, proportions off) in printer
//                                                dots, prints every sheet to the built-in PDF printer through the print
//                                                button and says "sheets N";
//   poster_run view PICTURE RUNS                 opens the picture RUNS times, saying "load SECONDS" for each (until
//                                                the preview and the magnifier are drawn), then moves the magnifier
//                                                to the picture's bottom-right corner and to its middle RUNS times
//                                                each, saying "corner SECONDS X Y" and "middle SECONDS X Y" (the
//                                                magnifier's picture pixel).
// A picture the window refuses ends it with "refused" and status 3; a failed print with status 4; anything else
// that goes wrong with status 5.
#include "BenchWindow.h"
#include "Measure.h"

#include <QApplication>
#include <iostream>
#include <string>

namespace {

// The sheet of the grid (1-based) whose share holds a picture pixel.
QPoint SheetHolding(TFMain& main, QPoint pixel) {
    for (int f = 1; f < main.GSel->RowCount(); ++f)
        for (int g = 1; g < main.GSel->ColCount(); ++g) {
            TRect source, target;
            if (main.SheetRects(g - 1, f - 1, source, target, false) &&
                QRect(source.Left, source.Top, source.Width(), source.Height()).contains(pixel))
                return {g, f};
        }
    throw std::runtime_error("no sheet holds the pixel");
}

QPoint MagnifierPixel(TFMain& main, int x, int y) {
    PostMessage(&main, WM_LUPAUPDATE, x, y);
    ProcessPendingMessages();
    return {main.State.LupaPicX, main.State.LupaPicY};
}

// Puts the magnifier's corner on a picture pixel of the current sheet, timed; its origin is in printer dots of the
// sheet, found from where two origins land.
void TimeMagnifier(BenchWindow& window, const char* name, QPoint pixel) {
    TFMain& main = *window.Main;
    window.MoveToSheet(SheetHolding(main, pixel).x(), SheetHolding(main, pixel).y());
    const QPoint at0 = MagnifierPixel(main, 0, 0), at1000 = MagnifierPixel(main, 1000, 1000);
    if (at1000.x() == at0.x() || at1000.y() == at0.y()) throw std::runtime_error("the magnifier does not move");
    const int x = static_cast<int>(1000.0 * (pixel.x() - at0.x()) / (at1000.x() - at0.x()));
    const int y = static_cast<int>(1000.0 * (pixel.y() - at0.y()) / (at1000.y() - at0.y()));
    QPoint shown;
    const double seconds = Seconds([&] { shown = MagnifierPixel(main, x, y); });
    std::cout << name << ' ' << seconds << ' ' << shown.x() << ' ' << shown.y() << std::endl;
}

int View(BenchWindow& window, const QString& picture, int runs) {
    for (int i = 0; i < runs; ++i) {
        bool loaded = false;
        const double seconds = Seconds([&] { loaded = window.Load(picture); });
        if (!loaded) {
            std::cout << "refused" << std::endl;
            return 3;
        }
        std::cout << "load " << seconds << std::endl;
    }
    TFMain& main = *window.Main;
    const int width = main.State.PictureWidth(), height = main.State.PictureHeight();
    // Each run a little further in, so that no run shows pixels an earlier one decoded.
    for (int i = 0; i < runs; ++i) {
        const int span = std::max(main.State.LupaSpanX, main.State.LupaSpanY) + 1;
        TimeMagnifier(window, "corner", {width - span - 97 * i, height - span - 97 * i});
        TimeMagnifier(window, "middle", {width / 2 + 97 * i, height / 2 + 97 * i});
    }
    return 0;
}

int Print(BenchWindow& window, const QString& picture, const QString& pdf, int width, int height) {
    if (!window.Load(picture)) {
        std::cout << "refused" << std::endl;
        return 3;
    }
    if (height > 0) window.KeepProportions(false);
    window.TypeDots(1, width);
    if (height > 0) window.TypeDots(2, height);
    if (!window.Print(pdf)) return 4;
    std::cout << "sheets " << window.Main->GSel->MarkCount() << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    try {
        BenchWindow window;
        if (arguments.size() == 4 && arguments[1] == "view") return View(window, arguments[2], arguments[3].toInt());
        if ((arguments.size() == 5 || arguments.size() == 6) && arguments[1] == "print")
            return Print(window, arguments[2], arguments[3], arguments[4].toInt(),
                         arguments.size() == 6 ? arguments[5].toInt() : 0);
    } catch (const std::exception& error) {
        std::cerr << "poster_run: " << error.what() << '\n';
        return 5;
    }
    std::cerr << "usage: poster_run print PICTURE PDF WIDTH [HEIGHT] | view PICTURE RUNS\n";
    return 2;
}
