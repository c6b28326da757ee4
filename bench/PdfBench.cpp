// Prints the PDF rows of the performance table, each figure beside its reference in the same run: a 500-page
// document opened as far as the page dialog (beside pdfinfo reading it), and the magnifier moved over an A0 pattern
// page (beside pdftoppm drawing one square centimetre of it at 600 dpi). The documents are written here.
//   pdf_bench [WORK_FOLDER]
#include "BenchWindow.h"
#include "Measure.h"
#include "TestPdfs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>

namespace {

constexpr int Runs = 5;

// An A0 pattern-like page: a grid of lines every centimetre, diagonals and labels.
QByteArray PatternPage() {
    QByteArray content = "0.3 w ";
    for (int x = 0; x <= 2384; x += 28)
        content += QByteArray::number(x) + " 0 m " + QByteArray::number(x) + " 3370 l ";
    for (int y = 0; y <= 3370; y += 28)
        content += "0 " + QByteArray::number(y) + " m 2384 " + QByteArray::number(y) + " l ";
    content += "S 2 w 0 0 m 2384 3370 l 0 3370 m 2384 0 l S BT /F1 9 Tf ";
    for (int y = 20; y < 3370; y += 140)
        for (int x = 20; x < 2384; x += 140)
            content += "1 0 0 1 " + QByteArray::number(x) + ' ' + QByteArray::number(y) + " Tm (piece 7 cut) Tj ";
    return content + "ET";
}

// A desktop that cancels the page dialog as soon as it opens.
class CancellingDesktop : public TestDesktop {
public:
    std::optional<int> ExecutePageDialog(QWidget*, int, const std::function<QString(int)>&) override {
        ++Shown;
        return std::nullopt;
    }
    int Shown = 0;
};

std::string Ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QTemporaryDir temporary;
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString many = work + QStringLiteral("/500-pages.pdf"), a0 = work + QStringLiteral("/a0-pattern.pdf");
    const QByteArray pattern = PatternPage();
    WriteTestFile(many, ManyPagesPdf(500, {{0, 0, 2384, 3370}, {}, 0, pattern}));
    WriteTestFile(a0, HandMadePdf({{{0, 0, 2384, 3370}, {}, 0, pattern}}));

    BenchWindow window;
    CancellingDesktop desktop;
    InstallDesktop(&desktop);
    const std::vector<Sample> dialog = SecondsInTurns(Runs, {[&] {
                                                                 const int shown = desktop.Shown;
                                                                 window.Main->LoadPicture(many);
                                                                 if (desktop.Shown == shown)
                                                                     std::cerr << "the page dialog was not shown\n";
                                                             },
                                                             [&] {
                                                                 RunChild({"pdfinfo", many.toStdString()}, 60);
                                                             }});
    InstallDesktop(&window.Desktop);

    if (!window.Load(a0)) std::cerr << "the A0 page was refused\n";
    TFMain& main = *window.Main;
    const int sheetsAcross = main.GSel->ColCount() - 1, sheetsDown = main.GSel->RowCount() - 1;
    // Each point on another sheet, which is made current first, apart from the time measured; each update beside
    // the reference's run.
    Sample update, cm;
    for (int step = 1; step <= Runs * 4; ++step) {
        window.MoveToSheet(1 + step % sheetsAcross, 1 + (step * 7) % sheetsDown);
        update.Values.push_back(
            Seconds([&] { main.LupaUpdate(300 + (step * 997) % 4000, 300 + (step * 1487) % 6000); }));
        cm.Values.push_back(Seconds([&] {
            RunChild({"pdftoppm", "-r", "600", "-x", "9000", "-y", "12000", "-W", "236", "-H", "236", "-png",
                      a0.toStdString(), (work + "/cm").toStdString()},
                     60);
        }));
    }

    std::cout << "Busy machine: 2 cores shared with other work; medians of interleaved runs.\n"
              << "| figure | ours | reference | ratio | target | met |\n|---|---|---|---|---|---|\n";
    // The dialog is cancelled as soon as it opens: the load's time is the time to the dialog.
    const double ours = dialog[0].Median(), reference = dialog[1].Median();
    std::cout << "| 500-page PDF to the page dialog | " << Ms(ours) << " | pdfinfo " << Ms(reference) << " | "
              << ours / reference << " | ≤ 1 s | " << (ours <= 1 ? "yes" : "**no**") << " |\n";
    std::cout << "| magnifier update on an A0 page (" << sheetsAcross << " × " << sheetsDown << " sheets) | "
              << Ms(update.Median()) << " | pdftoppm 1 cm² at 600 dpi " << Ms(cm.Median()) << " | "
              << update.Median() / cm.Median() << " | ≤ 100 ms | " << (update.Median() <= 0.1 ? "yes" : "**no**")
              << " |\n";
    return 0;
}
