// Prints the program's performance table: each figure beside its reference, measured in the same run on pictures
// generated here (a 24 MP and a 100 MP photo-like JPEG of quality 90, the 24 MP one as a BMP and a PNG, and a 139 MP
// EMF).
#include "CupsPrinters.h"
#include "LargeEmf.h"
#include "Measure.h"
#include "Messages.h"
#include "PhotoJpeg.h"
#include "PictureFile.h"
#include "SpoolerOutput.h"
#include "TestPlatform.h"
#include "UMain.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <tuple>
#include <zlib.h>

#include <jpeglib.h>

namespace {

constexpr double MiB = 1024.0 * 1024.0;

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

struct Row {
    std::string Figure, Ours, Reference, Ratio, Target;
    bool Met;
};

void PrintTable(const std::vector<Row>& rows) {
    std::cout << "| figure | ours | reference | ratio | target | met |\n|---|---|---|---|---|---|\n";
    for (const Row& row : rows)
        std::cout << "| " << row.Figure << " | " << row.Ours << " | " << row.Reference << " | " << row.Ratio << " | "
                  << row.Target << " | " << (row.Met ? "yes" : "**no**") << " |\n";
}

std::string Machine() {
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    QString model = QStringLiteral("unknown processor");
    if (cpuinfo.open(QIODevice::ReadOnly))
        for (const QByteArray& line : cpuinfo.readAll().split('\n'))
            if (line.startsWith("model name")) {
                model = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
                break;
            }
    return QStringLiteral("%1, %2 cores, %3")
        .arg(model)
        .arg(QThread::idealThreadCount())
        .arg(QSysInfo::prettyProductName())
        .toStdString();
}

// The reference of loading: libjpeg-turbo decoding the file into a 32-bit buffer, nothing else.
void DecodeAlone(const QString& path) {
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "rb");
    if (!file) throw std::runtime_error("cannot read " + path.toStdString());
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t{info.output_width} * 4;
    std::unique_ptr<JSAMPLE[]> pixels(new JSAMPLE[stride * info.output_height]);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.get() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
}

// The main window with the built-in PDF printer (A4 portrait, 600 dpi, no margins), whose dialogs answer from here.
class Window {
public:
    Window() {
        InstallPrinter(&Printers);
        InstallDesktop(&Desktop);
        Printers.Select(QString(), QPageSize(QPageSize::A4), QPageLayout::Portrait);
        Main = std::make_unique<TFMain>();
        if (!Main->FormCreate()) throw std::runtime_error("the window did not start");
        ProcessPendingMessages();
    }
    ~Window() {
        Main.reset();
        InstallPrinter(nullptr);
        InstallDesktop(nullptr);
    }

    void Load(const QString& path) {
        Desktop.OpenDialogAnswer = path;
        Main->BPictClick();
        ProcessPendingMessages();
        if (!Desktop.ErrorBoxes.empty()) throw std::runtime_error("cannot load " + path.toStdString());
    }

    void Accept(QImage picture) {
        Main->AcceptPicture({std::move(picture), {}}, QStringLiteral("bench"));
        ProcessPendingMessages();
    }

    // Types a number of dots into the width row of the output table.
    void TypeWidth(int dots) {
        QString text = QString::number(dots);
        Main->OSetValue(Main->O, 3, 1, text);
        ProcessPendingMessages();
    }

    void Print(const QString& pdf) {
        Desktop.SavePdfAnswer = pdf;
        Main->BPrintClick(Main->BPrint);
        if (!Desktop.ErrorBoxes.empty() || !QFileInfo::exists(pdf)) throw std::runtime_error("printing failed");
    }

    CupsPrinterServices Printers;
    TestDesktop Desktop;
    std::unique_ptr<TFMain> Main;
};

// 6 x 3 sheets of A4 (4960 x 7016 dots) for a picture of 3 : 2.
constexpr int PosterWidthDots = 29000;

// The sheets' shares of the picture, in printing order.
std::vector<QRect> Shares(TFMain& main) {
    std::vector<QRect> shares;
    const QRect picture(0, 0, main.State.PictureWidth(), main.State.PictureHeight());
    for (int f = 0; f < main.GSel->RowCount() - 1; ++f)
        for (int g = 0; g < main.GSel->ColCount() - 1; ++g) {
            TRect source, target;
            if (main.SheetRects(g, f, source, target, false))
                shares.push_back(QRect(source.Left, source.Top, source.Width(), source.Height()).intersected(picture));
        }
    return shares;
}

struct PageImages {
    int MostExtraWidth = 0, MostExtraHeight = 0; // pixels of an image beyond its share
    int Identical = 0;                           // pages whose share decodes to the picture's own pixels
    int Pages = 0;
};

PageImages ReadPageImages(const QString& pdf, TFMain& main) {
    const std::vector<QRect> shares = Shares(main);
    const auto images = SpoolerOutput::Images(pdf);
    PageImages result;
    result.Pages = static_cast<int>(images.size());
    const std::vector<QImage> decoded = SpoolerOutput::DecodedImages(pdf);
    for (std::size_t i = 0; i < images.size() && i < shares.size() && i < decoded.size(); ++i) {
        result.MostExtraWidth = std::max(result.MostExtraWidth, images[i].Width - shares[i].width());
        result.MostExtraHeight = std::max(result.MostExtraHeight, images[i].Height - shares[i].height());
        if (SpoolerOutput::HoldsShare(decoded[i], main.State.PictureBitmap->Image(), shares[i], 16)) ++result.Identical;
    }
    return result;
}

std::string Ms(double seconds) {
    return Format("%.1f ms", seconds * 1000);
}

std::string Mb(double bytes) {
    return Format("%.0f MB", bytes / MiB);
}

std::string Times(double ratio) {
    return Format("%.2f x", ratio);
}

void LoadingFigures(const QString& jpeg, std::vector<Row>& rows) {
    Window window;
    const std::int64_t loadBytes = ExtraPeakBytes([&] { window.Load(jpeg); });
    const double bitmapBytes = 4.0 * window.Main->State.PictureWidth() * window.Main->State.PictureHeight();
    const auto [load, decode] = BestSecondsInTurns(
        7, [&] { window.Load(jpeg); }, [&] { DecodeAlone(jpeg); });
    rows.push_back({"loading the 24 MP JPEG into the window's bitmap", Ms(load), Ms(decode) + " libjpeg decode",
                    Times(load / decode), "<= 1.10 x", load <= 1.10 * decode});
    rows.push_back({"peak memory while loading it", Mb(loadBytes), Mb(bitmapBytes) + " bitmap",
                    Times(loadBytes / bitmapBytes), "<= 1.10 x + 50 MB", loadBytes <= 1.10 * bitmapBytes + 50 * MiB});
}

void MetafileFigures(const QString& emf, std::vector<Row>& rows) {
    Window window;
    const std::int64_t loadBytes = ExtraPeakBytesWithHelpers([&] { window.Load(emf); });
    const double bitmapBytes = 4.0 * window.Main->State.PictureWidth() * window.Main->State.PictureHeight();
    rows.push_back({"peak memory while loading a " + std::to_string(window.Main->State.PictureWidth()) + " x " +
                        std::to_string(window.Main->State.PictureHeight()) + " EMF, program and helper together",
                    Mb(loadBytes), Mb(bitmapBytes) + " bitmap", Times(loadBytes / bitmapBytes), "<= 1.10 x + 50 MB",
                    loadBytes <= 1.10 * bitmapBytes + 50 * MiB});
}

void EditFigures(std::vector<Row>& rows) {
    Window window;
    window.Accept([] {
        QImage picture(620, 877, QImage::Format_RGB32); // the shape of the sheet, so n x n sheets
        picture.fill(QColor(120, 160, 200));
        return picture;
    }());
    for (const auto& [sheets, edits, limit] : {std::tuple{10, 200, 0.005}, std::tuple{300, 5, 1.0}}) {
        int edit = 0;
        const double seconds = Seconds([&] {
            for (edit = 0; edit < edits; ++edit)
                window.TypeWidth(sheets * 4960 - 8 - edit % 2); // a new value each time
        });
        const double perEdit = seconds / edits;
        const int marked = window.Main->GSel->MarkCount();
        rows.push_back({"one edit of O through the whole chain to the rebuilt GSel, " + std::to_string(sheets) + " x " +
                            std::to_string(sheets) + " sheets (" + std::to_string(marked) + " marked)",
                        Ms(perEdit), "-", "-", limit < 1 ? "< 5 ms" : "< 1 s", perEdit < limit});
    }
}

void PreviewFigures(const QString& jpeg100, std::vector<Row>& rows) {
    Window window;
    window.Load(jpeg100);
    window.TypeWidth(PosterWidthDots);
    TFMain& main = *window.Main;
    TRect source, target;
    main.SheetRects(1, 1, source, target, true);
    QImage preview(main.PreIm->width(), main.PreIm->height(), QImage::Format_RGB32);
    const QImage& picture = main.State.PictureBitmap->Image();
    const auto [show, scale] = BestSecondsInTurns(
        50,
        [&] {
            PostMessage(&main, WM_SHOWSHEET, 1, 1);
            ProcessPendingMessages();
        },
        [&] {
            QPainter painter(&preview);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(target.Left, target.Top, target.Width(), target.Height()), picture,
                              QRectF(source.Left, source.Top, source.Width(), source.Height()));
        });
    rows.push_back({"WM_SHOWSHEET plus WM_LUPAUPDATE, 100 MP picture", Ms(show),
                    Ms(scale) + " scaling the Source alone", Times(show / scale), "<= 1.5 x and < 20 ms",
                    show <= 1.5 * scale && show < 0.020});
}

// Prints the poster of a picture that goes into the PDF as pixels, beside one zlib pass over its bitmap.
void PixelPosterFigure(const QString& file, const std::string& kind, const QString& pdf, std::vector<Row>& rows) {
    Window window;
    window.Load(file);
    window.TypeWidth(PosterWidthDots);
    const QImage& bitmap = window.Main->State.PictureBitmap->Image();
    const auto [print, zlib] = BestSecondsInTurns(
        2, [&] { window.Print(pdf); },
        [&] {
            std::vector<Bytef> packed(compressBound(static_cast<uLong>(bitmap.sizeInBytes())));
            uLongf size = static_cast<uLongf>(packed.size());
            compress2(packed.data(), &size, bitmap.constBits(), static_cast<uLong>(bitmap.sizeInBytes()),
                      Z_DEFAULT_COMPRESSION);
        });
    rows.push_back({"printing the same poster of the 24 MP " + kind, Ms(print), Ms(zlib) + " zlib of the whole bitmap",
                    Times(print / zlib), "<= 2 x", print <= 2 * zlib});
}

void PrintFigures(const QString& jpeg, const QString& bmp, const QString& folder, std::vector<Row>& rows) {
    const QString png = folder + "/photo-24mp.png";
    const QString pdf = folder + "/jpeg-poster.pdf";
    {
        Window window;
        window.Load(jpeg);
        window.TypeWidth(PosterWidthDots);
        const int sheets = window.Main->GSel->MarkCount();
        const double bitmapBytes = 4.0 * window.Main->State.PictureWidth() * window.Main->State.PictureHeight();
        const std::int64_t printBytes = ExtraPeakBytes([&] { window.Print(pdf); });
        const auto [print, decode] = BestSecondsInTurns(
            5, [&] { window.Print(pdf); }, [&] { DecodeAlone(jpeg); });
        const double pdfBytes = static_cast<double>(QFileInfo(pdf).size());
        const double jpegBytes = static_cast<double>(QFileInfo(jpeg).size());
        const PageImages pages = ReadPageImages(pdf, *window.Main);
        rows.push_back({"printing a poster of " + std::to_string(sheets) +
                            " A4 sheets of the 24 MP JPEG to the built-in PDF printer",
                        Ms(print), Ms(decode) + " one decode", Times(print / decode), "<= 1.5 x",
                        print <= 1.5 * decode});
        rows.push_back({"size of that PDF, no overlap", Mb(pdfBytes), Mb(jpegBytes) + " JPEG file",
                        Times(pdfBytes / jpegBytes), "<= 1.05 x", pdfBytes <= 1.05 * jpegBytes});
        rows.push_back({"pixels of the image on each page beyond its Source share (most of all pages)",
                        "+" + std::to_string(pages.MostExtraWidth) + " x +" + std::to_string(pages.MostExtraHeight),
                        "share", "-", "one 16-px block per edge: <= +32 x +32",
                        pages.MostExtraWidth <= 32 && pages.MostExtraHeight <= 32 && pages.Pages == sheets});
        rows.push_back({"pages whose image decodes to the picture's own pixels",
                        std::to_string(pages.Identical) + " of " + std::to_string(pages.Pages), "-", "-",
                        "all identical", pages.Identical == pages.Pages && pages.Pages == sheets});
        rows.push_back({"peak memory while printing it", Mb(printBytes), Mb(bitmapBytes) + " bitmap",
                        Times(printBytes / bitmapBytes), "<= 1.10 x + 50 MB",
                        printBytes <= 1.10 * bitmapBytes + 50 * MiB});
        window.Main->State.PictureBitmap->Image().save(bmp, "BMP");
        window.Main->State.PictureBitmap->Image().save(png, "PNG");
    }
    PixelPosterFigure(bmp, "BMP", folder + "/bmp-poster.pdf", rows);
    PixelPosterFigure(png, "PNG", folder + "/png-poster.pdf", rows);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QString jpeg24 = folder.filePath("photo-24mp.jpg"), jpeg100 = folder.filePath("photo-100mp.jpg");
    std::cerr << "writing the pictures...\n";
    WritePhotoJpeg(jpeg24, 6000, 4000);
    WritePhotoJpeg(jpeg100, 12240, 8160);

    std::vector<Row> rows;
    std::cerr << "loading...\n";
    LoadingFigures(jpeg24, rows);
    std::cerr << "loading a metafile...\n";
    const QString emf = folder.filePath("chart.emf");
    WriteLargeEmf(emf, 14032, 9921);
    MetafileFigures(emf, rows);
    std::cerr << "editing...\n";
    EditFigures(rows);
    std::cerr << "previewing...\n";
    PreviewFigures(jpeg100, rows);
    std::cerr << "printing...\n";
    PrintFigures(jpeg24, folder.filePath("photo-24mp.bmp"), folder.path(), rows);

    std::cout << "Measured " << QDate::currentDate().toString(Qt::ISODate).toStdString() << " on " << Machine()
              << ".\n\n";
    PrintTable(rows);
    return std::all_of(rows.begin(), rows.end(), [](const Row& row) { return row.Met; }) ? 0 : 1;
}
