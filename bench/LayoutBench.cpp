// Prints how long the window takes to follow an edit of the output table through the whole chain to the rebuilt
// sheet grid, and to redraw a sheet and the magnifier of a very large picture.
#include "Messages.h"
#include "TestPlatform.h"
#include "UMain.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

struct Window {
    TestPlatform Platform;
    TFMain Main;

    Window(int pictureWidth, int pictureHeight) {
        Main.FormCreate();
        QImage picture(pictureWidth, pictureHeight, QImage::Format_RGB32);
        picture.fill(QColor(120, 160, 200));
        Main.AcceptPicture(std::move(picture), QStringLiteral("bench"));
        ProcessPendingMessages();
    }

    void Type(int col, int row, const QString& text) {
        QString value = text;
        Main.OSetValue(Main.O, col, row, value);
        ProcessPendingMessages();
    }
};

// One edit of the printed width of a square picture, n x n sheets of 4760 x 4760 printable dots.
void EditChainToSheetGrid(benchmark::State& state) {
    const int sheets = static_cast<int>(state.range(0));
    Window window(1000, 1000);
    window.Type(3, 12, QStringLiteral("4760"));
    const int width = sheets * 4760 - 1;
    bool odd = false;
    for (auto _ : state) {
        window.Type(3, 1, QString::number(width - (odd ? 1 : 0))); // a new value each time
        odd = !odd;
    }
    state.counters["sheets"] = static_cast<double>(window.Main.GSel->MarkCount());
}
BENCHMARK(EditChainToSheetGrid)->Arg(10)->Arg(300)->Unit(benchmark::kMillisecond);

// The preview of an inner sheet and the magnifier of a 10000 x 10000 picture.
void ShowSheetAndMagnifier(benchmark::State& state) {
    Window window(10000, 10000);
    for (auto _ : state) {
        PostMessage(&window.Main, WM_SHOWSHEET, 1, 1);
        ProcessPendingMessages();
    }
}
BENCHMARK(ShowSheetAndMagnifier)->Unit(benchmark::kMillisecond);

// The reference: scaling that sheet's share of the picture alone into the preview.
void ScaleSheetShareAlone(benchmark::State& state) {
    QImage picture(10000, 10000, QImage::Format_RGB32);
    picture.fill(QColor(120, 160, 200));
    QImage preview(210, 297, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(4, 4, 202, 289), picture, QRectF(4760, 6816, 4760, 6816));
    }
}
BENCHMARK(ScaleSheetShareAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
