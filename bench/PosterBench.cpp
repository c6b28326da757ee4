// Prints the program's performance table: each figure beside its reference, measured in the same run on pictures
// generated here (a 24 MP and a 100 MP photo-like JPEG of quality 90, the 24 MP one as a BMP, PNG, TIFF, GIF,
// WebP and HEIF, a 24 MP SVG, a 139 MP EMF,
// a 1.5 GP photo-like JPEG of quality 90 and 4.3 GP JPEGs of low quality, the gigapixel ones and the HEIF kept in the
// work folder between runs).
//   poster_bench [WORK_FOLDER [GROUP...]]
// A group names the rows to run (loading, metafile, decoder, editing, preview, printing, marks, processes, version,
// gigapixel, panorama); all of them when none is named.
#include "BenchWindow.h"
#include "GifDecoder.h"
#include "HeifDecoder.h"
#include "JpegReferences.h"
#include "LargeEmf.h"
#include "Measure.h"
#include "PhotoJpeg.h"
#include "PhotoPng.h"
#include "PictureFile.h"
#include "PngDecoder.h"
#include "QtImageDecoder.h"
#include "SpoolerOutput.h"
#include "SvgDecoder.h"
#include "TiffDecoder.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gif_lib.h>
#include <iostream>
#include <libheif/heif.h>
#include <memory>
#include <sstream>
#include <tuple>

namespace {

constexpr double MiB = 1024.0 * 1024.0;
constexpr int Runs = 5;
// Whole processes and the marks' cost, whose targets are tight beside a busy machine's spread: the marks' few
// milliseconds need the most runs.
constexpr int ProcessRuns = 7;
constexpr int MarksRuns = 15;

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

std::string Ms(double seconds) {
    return Format("%.1f ms", seconds * 1000);
}

std::string S(double seconds) {
    return Format("%.2f s", seconds);
}

std::string Mb(double bytes) {
    return Format("%.0f MiB", bytes / MiB);
}

std::string Times(double ratio) {
    return Format("%.2f x", ratio);
}

// A median with the range of its runs: "369.1 ms (362.0–380.2)".
std::string Spread(const Sample& sample, std::string (*unit)(double)) {
    const std::string median = unit(sample.Median());
    const std::string low = unit(sample.Min()), high = unit(sample.Max());
    return median + " (" + low.substr(0, low.find(' ')) + "–" + high + ")";
}

std::string MemoryText(const Memory& memory) {
    return "peak " + Mb(static_cast<double>(memory.Peak)) + ", extra " + Mb(static_cast<double>(memory.Extra));
}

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

// The PDF's images in page order, decoded here: a JPEG by libjpeg, so that nothing of the program's own loading is
// taken on trust.
std::vector<QImage> DecodedPageImages(const QString& pdf) {
    QTemporaryDir folder;
    // -j keeps DCT data as the JPEG files they are; others come out as PPM.
    SpoolerOutput::Run(QStringLiteral("pdfimages"),
                       {QStringLiteral("-j"), pdf, folder.filePath(QStringLiteral("image"))});
    std::vector<QImage> images;
    for (const QString& file : QDir(folder.path()).entryList(QDir::Files, QDir::Name)) {
        QImage& image = images.emplace_back();
        if (file.endsWith(QStringLiteral(".jpg")))
            DecodeJpeg(folder.filePath(file), image);
        else
            image.load(folder.filePath(file));
    }
    return images;
}

PageImages ReadPageImages(const QString& pdf, TFMain& main, const QImage& picture) {
    const std::vector<QRect> shares = Shares(main);
    const auto images = SpoolerOutput::Images(pdf);
    PageImages result;
    result.Pages = static_cast<int>(images.size());
    const std::vector<QImage> decoded = DecodedPageImages(pdf);
    for (std::size_t i = 0; i < images.size() && i < shares.size() && i < decoded.size(); ++i) {
        result.MostExtraWidth = std::max(result.MostExtraWidth, images[i].Width - shares[i].width());
        result.MostExtraHeight = std::max(result.MostExtraHeight, images[i].Height - shares[i].height());
        if (SpoolerOutput::HoldsShare(decoded[i], picture, shares[i], 32)) ++result.Identical;
    }
    return result;
}

// Opens a picture that the figures after it need.
void Open(BenchWindow& window, const QString& path) {
    if (!window.Load(path)) throw std::runtime_error("the window refused " + path.toStdString());
}

void LoadingFigures(const QString& jpeg, std::vector<Row>& rows) {
    BenchWindow window;
    const Memory memory = MemoryOf([&] { Open(window, jpeg); });
    const double bitmapBytes = 4.0 * window.Main->State.PictureWidth() * window.Main->State.PictureHeight();
    QImage reused, eighth;
    DecodeJpeg(jpeg, reused);
    DecodeJpeg(jpeg, eighth, 8);
    const std::vector<Sample> times =
        SecondsInTurns(Runs, {[&] { Open(window, jpeg); }, [&] { DecodeJpeg(jpeg, reused); },
                              [&] {
                                  QImage fresh;
                                  DecodeJpeg(jpeg, fresh);
                              },
                              [&] { DecodeJpeg(jpeg, eighth, 8); }});
    const double ratio = times[0].Median() / times[1].Median();
    // The decode at 1/8 still reads every block's entropy-coded data, as any reduced copy of the whole picture must:
    // the least a load on one core can take.
    rows.push_back({"loading the 24 MP JPEG until the window's preview and magnifier are drawn", Spread(times[0], Ms),
                    "one decode: " + Spread(times[1], Ms) + " into a reused buffer, " + Spread(times[2], Ms) +
                        " into new memory; at 1/8 into a reused buffer: " + Spread(times[3], Ms) + " (" +
                        Times(times[3].Median() / times[1].Median()) + ")",
                    Times(ratio) + " the reused buffer's", "<= 0.30 x", ratio <= 0.30});
    rows.push_back({"memory while loading it", MemoryText(memory), Mb(bitmapBytes) + " 32-bit bitmap",
                    Times(memory.Extra / bitmapBytes) + " (extra)", "extra <= 1.10 x + 50 MiB",
                    memory.Extra <= 1.10 * bitmapBytes + 50 * MiB});
}

// Whether an image shows more than one colour: a blank view would be identical to any other blank one.
bool Varied(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

struct Views {
    QImage Preview, Magnifier;
};

// What the preview and the magnifier show of sheet 4:2 of the poster, a spot of the sheet under the magnifier. One
// window at a time: each installs the printer and the dialogs its own.
Views ViewsOf(const std::function<void(BenchWindow&)>& open) {
    BenchWindow window;
    open(window);
    window.TypeDots(1, PosterWidthDots);
    window.MoveToSheet(4, 2);
    PostMessage(window.Main.get(), WM_LUPAUPDATE, 1234, 2345);
    ProcessPendingMessages();
    return {window.Main->PreIm->Picture(), window.Main->ILupa->Picture()};
}

// The preview and the magnifier of the JPEG file beside those of its full decode.
void LikenessFigures(const QString& jpeg, const QImage& decoded, std::vector<Row>& rows) {
    const Views fromFile = ViewsOf([&](BenchWindow& window) { Open(window, jpeg); });
    const Views fromDecode = ViewsOf([&](BenchWindow& window) { window.Accept(decoded); });
    const QImage &lupa = fromFile.Magnifier, &lupaDecoded = fromDecode.Magnifier;
    int differing = 0;
    for (int y = 0; y < lupa.height(); ++y)
        for (int x = 0; x < lupa.width(); ++x)
            if (lupa.pixel(x, y) != lupaDecoded.pixel(x, y)) ++differing;
    rows.push_back(
        {"magnifier on sheet 4:2 of the 24 MP JPEG, beside the same from its full decode",
         std::to_string(differing) + " of " + std::to_string(lupa.width() * lupa.height()) + " pixels differ",
         "full decode", "-", "identical", differing == 0 && lupa.size() == lupaDecoded.size() && Varied(lupa)});
    const QImage &preview = fromFile.Preview, &previewDecoded = fromDecode.Preview;
    double difference = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x) {
            const QRgb a = preview.pixel(x, y), b = previewDecoded.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    const double mean = difference / (3.0 * preview.width() * preview.height());
    rows.push_back({"preview of that sheet, beside the same from the full decode",
                    Format("mean difference %.2f", mean) + " of 255", "full decode", "-", "<= 3.00",
                    mean <= 3.0 && preview.size() == previewDecoded.size() && Varied(preview)});
}

void MetafileFigures(const QString& emf, std::vector<Row>& rows) {
    BenchWindow window;
    const std::int64_t loadBytes = ExtraPeakBytesWithHelpers([&] { Open(window, emf); });
    const double bitmapBytes = 4.0 * window.Main->State.PictureWidth() * window.Main->State.PictureHeight();
    rows.push_back({"extra memory while loading a " + std::to_string(window.Main->State.PictureWidth()) + " x " +
                        std::to_string(window.Main->State.PictureHeight()) + " EMF, program and helper together",
                    Mb(static_cast<double>(loadBytes)), Mb(bitmapBytes) + " 32-bit bitmap",
                    Times(loadBytes / bitmapBytes), "<= 1.10 x + 50 MiB", loadBytes <= 1.10 * bitmapBytes + 50 * MiB});
}

void EditFigures(std::vector<Row>& rows) {
    BenchWindow window;
    window.Accept([] {
        QImage picture(620, 877, QImage::Format_RGB32); // the shape of the sheet, so n x n sheets
        picture.fill(QColor(120, 160, 200));
        return picture;
    }());
    for (const auto& [sheetCount, editCount, limit] : {std::tuple{10, 200, 0.005}, std::tuple{300, 5, 1.0}}) {
        // Named again: clang 14 does not let a lambda capture a structured binding.
        const int sheets = sheetCount, edits = editCount;
        Sample perEdit;
        for (int run = 0; run < Runs; ++run) {
            const double seconds = Seconds([&] {
                for (int edit = 0; edit < edits; ++edit)
                    window.TypeDots(1, sheets * 4960 - 8 - edit % 2); // a new value each time
            });
            perEdit.Values.push_back(seconds / edits);
        }
        const int marked = window.Main->GSel->MarkCount();
        rows.push_back({"one edit of O through the whole chain to the rebuilt GSel, " + std::to_string(sheets) + " x " +
                            std::to_string(sheets) + " sheets (" + std::to_string(marked) + " marked)",
                        Spread(perEdit, Ms), "-", "-", limit < 1 ? "< 5 ms" : "< 1 s", perEdit.Median() < limit});
    }
}

void PreviewFigures(const QString& jpeg100, std::vector<Row>& rows) {
    BenchWindow window;
    Open(window, jpeg100);
    window.TypeDots(1, PosterWidthDots);
    TFMain& main = *window.Main;
    TRect source, target;
    main.SheetRects(1, 1, source, target, true);
    QImage preview(main.PreIm->width(), main.PreIm->height(), QImage::Format_RGB32);
    QImage picture;
    DecodeJpeg(jpeg100, picture);
    const std::vector<Sample> times = SecondsInTurns(
        50, {[&] {
                 PostMessage(&main, WM_SHOWSHEET, 1, 1);
                 ProcessPendingMessages();
             },
             [&] {
                 QPainter painter(&preview);
                 painter.setRenderHint(QPainter::SmoothPixmapTransform);
                 painter.drawImage(QRectF(target.Left, target.Top, target.Width(), target.Height()), picture,
                                   QRectF(source.Left, source.Top, source.Width(), source.Height()));
             }});
    const double ratio = times[0].Median() / times[1].Median();
    rows.push_back({"WM_SHOWSHEET plus WM_LUPAUPDATE, 100 MP picture", Spread(times[0], Ms),
                    Spread(times[1], Ms) + " scaling the Source of a full decode", Times(ratio), "<= 1.5 x and < 20 ms",
                    ratio <= 1.5 && times[0].Median() < 0.020});
}

// Prints the poster of a picture that goes into the PDF as pixels, beside a PNG writer over the same pixels: each
// sheet's share written as a PNG file in memory by Qt's writer over libpng (every row filter tried, zlib's default
// level), the writer that made the bench's PNG. The PDF's size beside those files'.
void PixelPosterFigure(const QString& file, const std::string& kind, const QImage& picture, const QString& pdf,
                       std::vector<Row>& rows) {
    BenchWindow window;
    Open(window, file);
    window.TypeDots(1, PosterWidthDots);
    std::vector<QImage> shares;
    for (const QRect& share : Shares(*window.Main))
        shares.push_back(picture.copy(share));
    double pngBytes = 0;
    const auto writePngs = [&] {
        pngBytes = 0;
        for (const QImage& share : shares) {
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            share.save(&png, "PNG");
            pngBytes += static_cast<double>(png.size());
        }
    };
    const std::vector<Sample> times = SecondsInTurns(Runs, {[&] { window.Print(pdf); }, writePngs});
    const double ratio = times[0].Median() / times[1].Median();
    const double pdfBytes = static_cast<double>(QFileInfo(pdf).size());
    rows.push_back({"printing the same poster of the 24 MP " + kind + "; the PDF's size",
                    Spread(times[0], Ms) + "; " + Mb(pdfBytes),
                    Spread(times[1], Ms) + "; " + Mb(pngBytes) +
                        " the sheets' shares written as PNG files (libpng through Qt, default settings)",
                    Times(ratio) + "; size " + Times(pdfBytes / pngBytes), "<= 1 x; size <= 1.1 x",
                    ratio <= 1 && pdfBytes <= 1.1 * pngBytes});
}

// The 18-sheet poster of the 24 MP JPEG with the assembly marks and the assembly map, beside it without them.
void MarksFigures(const QString& jpeg, const QString& folder, std::vector<Row>& rows) {
    const QString plainPdf = folder + "/unmarked-poster.pdf", markedPdf = folder + "/marked-poster.pdf";
    BenchWindow window;
    Open(window, jpeg);
    // The overlaps and margins that leave the marks room: 1 cm at 600 dpi; then the width that keeps 6 x 3 sheets.
    constexpr int Cm = 236;
    for (int row = 5; row <= 10; ++row)
        window.TypeDots(row, Cm);
    window.TypeDots(1, 6 * (4960 - 2 * Cm) - 5 * Cm - 8);
    const int sheets = window.Main->GSel->MarkCount();
    bool printed = true;
    // The processor time of each print too: on a busy machine it moves far less than the wall time.
    Sample markedCpu, plainCpu;
    auto print = [&](bool marks, const QString& pdf, Sample& cpu) {
        window.Main->CBMarks->setChecked(marks);
        const double before = ProcessCpuSeconds();
        printed = window.Print(pdf) && printed;
        cpu.Values.push_back(ProcessCpuSeconds() - before);
    };
    const std::vector<Sample> times = SecondsInTurns(
        MarksRuns, {[&] { print(true, markedPdf, markedCpu); }, [&] { print(false, plainPdf, plainCpu); }});
    const double ratio = times[0].Median() / times[1].Median();
    const double cpuRatio = markedCpu.Median() / plainCpu.Median();
    const double marked = static_cast<double>(QFileInfo(markedPdf).size());
    const double plain = static_cast<double>(QFileInfo(plainPdf).size());
    const double allowed = 1.02 * plain + 3072.0 * (sheets + 1);
    rows.push_back({"printing a poster of " + std::to_string(sheets) +
                        " A4 sheets of the 24 MP JPEG with assembly marks and map, 1 cm overlaps and margins",
                    printed ? Spread(times[0], Ms) + "; processor " + Spread(markedCpu, Ms) : "failed",
                    Spread(times[1], Ms) + "; processor " + Spread(plainCpu, Ms) + " the same without marks",
                    Times(ratio) + " (processor " + Times(cpuRatio) + ")", "<= 1.05 x", printed && ratio <= 1.05});
    rows.push_back({"size of that PDF with marks", Mb(marked), Mb(plain) + " without marks", Times(marked / plain),
                    "<= 1.02 x + 3 KiB a page", marked <= allowed});
}

void PrintFigures(const QString& jpeg, const QString& png, const QImage& decoded, const QString& folder,
                  std::vector<Row>& rows) {
    const QString pdf = folder + "/jpeg-poster.pdf", transcoded = folder + "/transcoded.jpg";
    {
        BenchWindow window;
        Open(window, jpeg);
        window.TypeDots(1, PosterWidthDots);
        const int sheets = window.Main->GSel->MarkCount();
        const double bitmapBytes = 4.0 * window.Main->State.PictureWidth() * window.Main->State.PictureHeight();
        bool printed = false;
        const Memory memory = MemoryOf([&] { printed = window.Print(pdf); });
        const std::vector<Sample> times = SecondsInTurns(
            Runs, {[&] { printed = window.Print(pdf) && printed; }, [&] { TranscodeJpeg(jpeg, transcoded); }});
        const double ratio = times[0].Median() / times[1].Median();
        const double pdfBytes = static_cast<double>(QFileInfo(pdf).size());
        const double jpegBytes = static_cast<double>(QFileInfo(jpeg).size());
        const PageImages pages = ReadPageImages(pdf, *window.Main, decoded);
        rows.push_back({"printing a poster of " + std::to_string(sheets) +
                            " A4 sheets of the 24 MP JPEG to the built-in PDF printer",
                        printed ? Spread(times[0], Ms) : "failed",
                        Spread(times[1], Ms) + " lossless transcode (libjpeg, optimized tables, in the process)",
                        Times(ratio), "<= 1.5 x", printed && ratio <= 1.5});
        rows.push_back({"size of that PDF, no overlap", Mb(pdfBytes), Mb(jpegBytes) + " JPEG file",
                        Times(pdfBytes / jpegBytes), "<= 1.05 x", pdfBytes <= 1.05 * jpegBytes});
        rows.push_back({"pixels of the image on each page beyond its Source share (most of all pages)",
                        "+" + std::to_string(pages.MostExtraWidth) + " x +" + std::to_string(pages.MostExtraHeight),
                        "share", "-", "a 16-px MCU per edge and one flat MCU beside: <= +48 x +48",
                        pages.MostExtraWidth <= 48 && pages.MostExtraHeight <= 48 && pages.Pages == sheets});
        rows.push_back({"pages whose image holds the file's own pixels (libjpeg's full decode)",
                        std::to_string(pages.Identical) + " of " + std::to_string(pages.Pages), "-", "-",
                        "all identical", pages.Identical == pages.Pages && pages.Pages == sheets});
        rows.push_back({"memory while printing it", MemoryText(memory), Mb(bitmapBytes) + " 32-bit bitmap",
                        Times(memory.Extra / bitmapBytes) + " (extra)", "extra <= 1.10 x + 50 MiB",
                        memory.Extra <= 1.10 * bitmapBytes + 50 * MiB});
    }
    const QString bmp = folder + "/photo-24mp.bmp";
    decoded.save(bmp, "BMP");
    PixelPosterFigure(bmp, "BMP", decoded, folder + "/bmp-poster.pdf", rows);
    PixelPosterFigure(png, "PNG", decoded, folder + "/png-poster.pdf", rows);
}

// ---- formats read by the decoder program ----

// A 24 MP GIF of the picture, in one frame of its own 256 colours.
void WriteGif(const QImage& picture, const QString& path) {
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
    int error = 0;
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    if (gif == nullptr) throw std::runtime_error("cannot write " + path.toStdString());
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < indexed.colorCount(); ++i)
        colours[i] = {static_cast<GifByteType>(qRed(indexed.color(i))),
                      static_cast<GifByteType>(qGreen(indexed.color(i))),
                      static_cast<GifByteType>(qBlue(indexed.color(i)))};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    bool written = EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, map) == GIF_OK &&
                   EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    for (int y = 0; written && y < indexed.height(); ++y)
        written = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !written)
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A 24 MP HEIF of the picture in HEVC of quality 90, written by libheif's own encoder (x265 at its fastest preset).
// Encoding takes most of a minute on a busy machine, so a file from an earlier run is kept. False when libheif has no
// HEVC encoder here.
bool WriteHeif(const QImage& picture, const QString& path) {
    if (QFileInfo::exists(path)) return true;
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return false;
    auto check = [&](heif_error error) {
        if (error.code != heif_error_Ok)
            throw std::runtime_error("cannot write " + path.toStdString() + ": " + error.message);
    };
    heif_image* image = nullptr;
    check(
        heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image));
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> imageHeld(image, heif_image_release);
    check(heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), 8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        std::uint8_t* out = plane + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < picture.width(); ++x, out += 3)
            std::tie(out[0], out[1], out[2]) = std::tuple(qRed(in[x]), qGreen(in[x]), qBlue(in[x]));
    }
    const std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder));
    const std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoderHeld(encoder, heif_encoder_release);
    check(heif_encoder_set_lossy_quality(encoder, 90));
    check(heif_encoder_set_parameter(encoder, "preset", "ultrafast"));
    check(heif_context_encode_image(context.get(), image, encoder, nullptr, nullptr));
    const QString partial = path + ".part";
    check(heif_context_write_to_file(context.get(), QFile::encodeName(partial).constData()));
    if (!QFile::rename(partial, path)) throw std::runtime_error("cannot write " + path.toStdString());
    return true;
}

// A 24 MP drawing at 96 pixels per inch: a gradient, a thousand circles and a line of text.
QByteArray LargeSvg() {
    QByteArray svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="6000" height="4000">)svg"
                     R"svg(<defs><linearGradient id="g"><stop offset="0" stop-color="#1e5a8c"/>)svg"
                     R"svg(<stop offset="1" stop-color="#f0c040"/></linearGradient></defs>)svg"
                     R"svg(<rect width="6000" height="4000" fill="url(#g)"/>)svg";
    for (int i = 0; i < 1000; ++i)
        svg += QStringLiteral(R"svg(<circle cx="%1" cy="%2" r="%3" fill="#%4" fill-opacity="0.6"/>)svg")
                   .arg(i * 37 % 6000)
                   .arg(i * 53 % 4000)
                   .arg(20 + i % 180)
                   .arg(i * 7919 % 0xffffff, 6, 16, QLatin1Char('0'))
                   .toLatin1();
    return svg + R"svg(<text x="300" y="3800" font-size="300" fill="white">Mozaikon</text></svg>)svg";
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// Loading a 24 MP picture of each format the decoder program reads, beside the same decoder called in this process
// on the file's bytes: the cost of the separate process. The files are its own: Qt writes a PNG in small chunks,
// which the command-line peers of the processes group read far more slowly than the PNG written there.
void DecoderFigures(const QImage& decoded, const QString& folder, std::vector<Row>& rows) {
    constexpr std::int64_t Limit = std::int64_t{1} << 30;
    struct Format {
        const char* Name;
        QString Path;
        std::function<QImage(const QByteArray&)> Decode;
    };
    const Format formats[] = {
        {"PNG", folder + "/decoder-24mp.png", [](const QByteArray& file) { return DecodePng(file, Limit); }},
        {"TIFF", folder + "/decoder-24mp.tif", [](const QByteArray& file) { return DecodeTiff(file, Limit); }},
        {"GIF", folder + "/decoder-24mp.gif", [](const QByteArray& file) { return DecodeGif(file, Limit); }},
        {"WebP", folder + "/decoder-24mp.webp", [](const QByteArray& file) { return DecodeWebp(file, Limit); }},
        {"HEIF", folder + "/decoder-24mp.heic", [](const QByteArray& file) { return DecodeHeif(file, Limit); }},
        {"SVG", folder + "/drawing-24mp.svg",
         [&](const QByteArray& file) { return RenderSvg(file, folder + "/drawing-24mp.svg", Limit).Image; }},
    };
    decoded.save(formats[0].Path, "PNG");
    decoded.save(formats[1].Path, "TIFF");
    WriteGif(decoded, formats[2].Path);
    decoded.save(formats[3].Path, "WEBP");
    std::cerr << "  writing the HEIF...\n";
    const bool heif = WriteHeif(decoded, formats[4].Path);
    if (!heif) std::cerr << "  no HEIF row: libheif has no HEVC encoder on this machine\n";
    QFile svg(formats[5].Path);
    if (!svg.open(QIODevice::WriteOnly) || svg.write(LargeSvg()) < 0) throw std::runtime_error("cannot write the SVG");
    svg.close();
    for (const Format& format : formats) {
        if (!heif && format.Path == formats[4].Path) continue;
        std::cerr << "  " << format.Name << "...\n";
        const std::vector<Sample> times = SecondsInTurns(
            Runs, {[&] { LoadPictureFile(format.Path, Limit); }, [&] { format.Decode(FileBytes(format.Path)); }});
        const double ratio = times[0].Median() / times[1].Median();
        rows.push_back({std::string("loading a 24 MP ") + format.Name + " through the decoder program",
                        Spread(times[0], Ms), Spread(times[1], Ms) + " the same decoder in this process", Times(ratio),
                        "<= 1.10 x", ratio <= 1.10});
    }
}

// ---- whole processes ----

std::string Program(const char* name) {
    return (QCoreApplication::applicationDirPath() + '/' + name).toStdString();
}

struct ProcessSample {
    Sample Seconds, Peak;
    std::string Failure; // the first failed run's ending
};

std::string Bytes(double bytes) {
    return Mb(bytes);
}

// One way of making the 6 x 3 A4 poster as whole processes: its commands, run one after the other (a pair's time is
// their sum, its peak the larger of theirs), and the PDF they leave.
struct PosterMaker {
    PosterMaker(std::string name, std::vector<std::vector<std::string>> commands, QString pdf)
        : Name(std::move(name)), Commands(std::move(commands)), Pdf(std::move(pdf)) {}

    std::string Name;
    std::vector<std::vector<std::string>> Commands;
    QString Pdf;
    ProcessSample Measured;
    int Pages = 0;

    bool Made(int sheets) const { return Measured.Failure.empty() && Pages == sheets; }
    std::string Time() const { return Measured.Failure.empty() ? Spread(Measured.Seconds, S) : Measured.Failure; }
};

// The poster's size for the peers, in millimetres, as the program makes it of a picture of that shape.
std::string PosterBox(const QString& picture) {
    const QSize size = QImageReader(picture).size();
    const double millimetres = PosterWidthDots / 600.0 * 25.4;
    return Format("%.2f", millimetres) + "x" + Format("%.2f", millimetres * size.height() / size.width()) + "mm";
}

PosterMaker CommandLinePoster(const QString& picture, const QString& folder) {
    const QString pdf = folder + "/ours-poster.pdf";
    return {"mozaikon",
            {{MOZAIKON_PROGRAM, "--paper", "A4", "--width", std::to_string(PosterWidthDots) + "dots", "-o",
              pdf.toStdString(), picture.toStdString()}},
            pdf};
}

PosterMaker Img2pdfPdfposter(const QString& picture, const QString& folder) {
    const std::string single = (folder + "/img2pdf.pdf").toStdString();
    const QString pdf = folder + "/pdfposter.pdf";
    return {"img2pdf + pdfposter",
            {{"img2pdf", "--pillow-limit-break", picture.toStdString(), "-o", single},
             {"pdfposter", "-m", "a4", "-p", PosterBox(picture), single, pdf.toStdString()}},
            pdf};
}

PosterMaker Plakativ(const QString& picture, const QString& folder) {
    const QString pdf = folder + "/plakativ.pdf";
    return {"plakativ",
            {{"plakativ", "--size", PosterBox(picture), "--pagesize", "A4", "--border", "0", "-o", pdf.toStdString(),
              picture.toStdString()}},
            pdf};
}

// Runs every maker `runs` times, in turns, so that all meet the same moments of a busy machine.
void RunInTurns(std::vector<PosterMaker>& makers, int runs, std::int64_t addressBytes = 0) {
    for (int run = 0; run < runs; ++run)
        for (PosterMaker& maker : makers) {
            double seconds = 0, peak = 0;
            ChildRun last;
            for (const std::vector<std::string>& command : maker.Commands) {
                last = RunChild(command, 600, addressBytes);
                seconds += last.Seconds;
                peak = std::max(peak, static_cast<double>(last.PeakBytes));
                if (!last.Succeeded) break;
            }
            maker.Measured.Seconds.Values.push_back(seconds);
            maker.Measured.Peak.Values.push_back(peak);
            if (!last.Succeeded && maker.Measured.Failure.empty())
                maker.Measured.Failure = maker.Name + ": " + last.Ending;
        }
    for (PosterMaker& maker : makers)
        maker.Pages = SpoolerOutput::PageCount(maker.Pdf);
}

// The peer that made the poster fastest (by median); peers that failed come last.
const PosterMaker& Fastest(const std::vector<PosterMaker>& peers) {
    return *std::min_element(peers.begin(), peers.end(), [](const PosterMaker& a, const PosterMaker& b) {
        return std::pair(!a.Measured.Failure.empty(), a.Measured.Seconds.Median()) <
               std::pair(!b.Measured.Failure.empty(), b.Measured.Seconds.Median());
    });
}

// The program's command line making the 18-sheet poster of a picture, beside its peers doing the same in the same
// turns: its time against the fastest peer's, and its peak memory against that peer's (when peakRatio is set) or
// against a bound in bytes.
void CommandLineFigures(const QString& picture, const std::string& name, const QString& folder,
                        std::vector<PosterMaker> peers, int runs, double timeRatio, std::optional<double> peakRatio,
                        double peakBytes, std::vector<Row>& rows, std::int64_t addressBytes = 0) {
    std::vector<PosterMaker> makers{CommandLinePoster(picture, folder)};
    makers.insert(makers.end(), peers.begin(), peers.end());
    RunInTurns(makers, runs, addressBytes);
    const PosterMaker& ours = makers.front();
    peers.assign(makers.begin() + 1, makers.end());
    const PosterMaker& fastest = Fastest(peers);
    constexpr int Sheets = 18;
    const bool made = std::all_of(makers.begin(), makers.end(), [](const PosterMaker& m) { return m.Made(Sheets); });
    std::string pages, references;
    for (const PosterMaker& maker : makers)
        pages += (pages.empty() ? "" : " / ") + std::to_string(maker.Pages);
    for (const PosterMaker& peer : peers)
        references += (references.empty() ? "" : "; ") + peer.Time() + " " + peer.Name;
    const double ratio = ours.Measured.Seconds.Median() / fastest.Measured.Seconds.Median();
    const std::string against = peers.size() > 1 ? " the faster" : "";
    rows.push_back({"`mozaikon -o` making the 18-sheet A4 poster of the " + name + ", whole process, medians of " +
                        std::to_string(runs) + " (pages: " + pages + ")",
                    ours.Time(), references, Times(ratio) + against, "<= " + Format("%.1f", timeRatio) + " x" + against,
                    made && ratio <= timeRatio});
    const double peak = ours.Measured.Peak.Median(), theirs = fastest.Measured.Peak.Median();
    std::string peerPeaks;
    for (const PosterMaker& peer : peers)
        peerPeaks += (peerPeaks.empty() ? "" : "; ") + Spread(peer.Measured.Peak, Bytes) + " " + peer.Name;
    rows.push_back({"peak memory of that process", Spread(ours.Measured.Peak, Bytes), peerPeaks,
                    Times(peak / theirs) + (peakRatio ? " " + fastest.Name + "'s" : ""),
                    peakRatio ? "<= " + Format("%.1f", *peakRatio) + " x the faster's" : "<= " + Mb(peakBytes),
                    made && (peakRatio ? peak <= *peakRatio * theirs : peak <= peakBytes)});
}

void JpegCommandLineFigures(const QString& jpeg, const std::string& name, const QString& folder,
                            std::vector<Row>& rows) {
    CommandLineFigures(jpeg, name + " JPEG", folder, {Img2pdfPdfposter(jpeg, folder), Plakativ(jpeg, folder)},
                       ProcessRuns, 0.8, 1.5, 0, rows);
}

void PngCommandLineFigures(const QString& png, const QString& folder, std::vector<Row>& rows) {
    CommandLineFigures(png, "24 MP PNG", folder, {Img2pdfPdfposter(png, folder), Plakativ(png, folder)}, ProcessRuns,
                       0.5, 1.5, 0, rows);
    const double pdfBytes = static_cast<double>(QFileInfo(CommandLinePoster(png, folder).Pdf).size());
    const double pngBytes = static_cast<double>(QFileInfo(png).size());
    rows.push_back({"size of that PDF, no overlap", Mb(pdfBytes), Mb(pngBytes) + " PNG file",
                    Times(pdfBytes / pngBytes), "<= 1.1 x", pdfBytes <= 1.1 * pngBytes});
}

// Start and end of the program asked for its version, beside a process that does nothing, through the same launcher.
// The processor time it took is given too: on a busy machine the wall time is mostly waiting for a core.
void VersionFigure(std::vector<Row>& rows) {
    Sample ours, cpu, nothing;
    bool answered = true;
    for (int run = 0; run < ProcessRuns; ++run) {
        const ChildRun version = RunChild({MOZAIKON_PROGRAM, "--version"}, 60);
        answered = answered && version.Succeeded && version.Output.rfind("mozaikon", 0) == 0;
        ours.Values.push_back(version.Seconds);
        cpu.Values.push_back(version.CpuSeconds);
        nothing.Values.push_back(RunChild({"true"}, 60).Seconds);
    }
    rows.push_back({"`mozaikon --version`, whole process, median of " + std::to_string(ProcessRuns),
                    answered ? Spread(ours, Ms) + "; processor time " + Spread(cpu, Ms) : "failed",
                    Spread(nothing, Ms) + " `true`, the same launcher", "-", "<= 50 ms",
                    answered && ours.Median() <= 0.050});
}

// ---- the gigapixel panorama ----

constexpr int PanoramaQuality = 30;
// Bytes of file per pixel at that quality, with a margin, for the disk check.
constexpr double PanoramaBytesPerPixel = 0.06;

struct Panorama {
    int RestartRows = 0; // MCU rows between restart markers; 0: none
    QString Path;
    int Side = 0;
    double GeneratedSeconds = 0; // 0: not known
    bool Cached = false;         // found in the work folder
    std::int64_t Bytes = 0;
};

// The largest square JPEG up to 65500 pixels a side (the format's limit) that the disk allows, two of them side by
// side, generated once: a complete file is renamed into place, so that an interrupted run leaves nothing that looks
// finished.
Panorama MakePanorama(const QString& work, int restartRows) {
    Panorama panorama;
    panorama.RestartRows = restartRows;
    const double free = static_cast<double>(QStorageInfo(work).bytesAvailable());
    for (panorama.Side = 65500;
         panorama.Side > 8000 && 6.0 * PanoramaBytesPerPixel * panorama.Side * panorama.Side > free;)
        panorama.Side = panorama.Side * 7 / 10;
    panorama.Path = QStringLiteral("%1/panorama-%2-q%3%4.jpg")
                        .arg(work)
                        .arg(panorama.Side)
                        .arg(PanoramaQuality)
                        .arg(restartRows > 0 ? QStringLiteral("-restart%1").arg(restartRows) : QString());
    // How long writing it took is kept beside it.
    QFile seconds(panorama.Path + ".seconds");
    panorama.Cached = QFileInfo::exists(panorama.Path);
    if (!panorama.Cached) {
        std::cerr << "writing a " << panorama.Side << " x " << panorama.Side << " JPEG (once; minutes)...\n";
        const QString part = panorama.Path + ".part";
        panorama.GeneratedSeconds =
            Seconds([&] { WritePhotoJpeg(part, panorama.Side, panorama.Side, PanoramaQuality, restartRows); });
        if (!QFile::rename(part, panorama.Path)) throw std::runtime_error("cannot keep the panorama");
        if (seconds.open(QIODevice::WriteOnly)) seconds.write(QByteArray::number(panorama.GeneratedSeconds));
    } else if (seconds.open(QIODevice::ReadOnly))
        panorama.GeneratedSeconds = seconds.readAll().toDouble();
    panorama.Bytes = QFileInfo(panorama.Path).size();
    return panorama;
}

// What a child program said on lines "NAME SECONDS ...", as a sample.
Sample Said(const std::string& output, const std::string& name, std::string* rest = nullptr) {
    Sample sample;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + ' ', 0) == 0) {
            std::istringstream fields(line.substr(name.size() + 1));
            double seconds = 0;
            fields >> seconds;
            sample.Values.push_back(seconds);
            if (rest) std::getline(fields, *rest);
        }
    return sample;
}

// Whatever a child program that failed left to say: refused, timed out, killed.
std::string Failure(const ChildRun& run) {
    return run.Output.find("refused") != std::string::npos ? "refused" : run.Ending;
}

constexpr double GiB = 1024 * MiB;
// The panorama's child programs may map no more than this, so that one that would take a shared machine's memory
// fails alone.
constexpr std::int64_t PanoramaAddressBytes = std::int64_t{8} << 30;

// Returns a sentence on the picture: its size and how it was made. Posters are printed of it at the sheet counts
// given.
std::string PanoramaFigures(const QString& work, int restartRows, std::initializer_list<std::pair<int, int>> posters,
                            std::vector<Row>& rows) {
    const Panorama panorama = MakePanorama(work, restartRows);
    const std::string name =
        std::to_string(panorama.Side) + " x " + std::to_string(panorama.Side) + " JPEG" +
        (restartRows > 0 ? " with a restart marker every " + std::to_string(restartRows) + " MCU row(s)"
                         : " without restart markers");
    std::cerr << "the " << name << "...\n";
    const ChildRun view = RunChild({Program("poster_run"), "view", panorama.Path.toStdString(), std::to_string(Runs)},
                                   600, PanoramaAddressBytes);
    const Sample load = Said(view.Output, "load");
    std::string cornerAt, middleAt;
    const Sample corner = Said(view.Output, "corner", &cornerAt), middle = Said(view.Output, "middle", &middleAt);
    const bool loaded = static_cast<int>(load.Values.size()) == Runs;
    rows.push_back({"the " + name + ": load until the preview and the magnifier are drawn",
                    loaded ? Spread(load, S) : Failure(view), "-", "-", "<= 3 s", loaded && load.Median() <= 3});
    for (const auto& [sample, where, at] :
         {std::tuple{&corner, "bottom-right corner", &cornerAt}, std::tuple{&middle, "middle", &middleAt}}) {
        const bool shown = static_cast<int>(sample->Values.size()) == Runs;
        rows.push_back({"a magnifier update at its " + std::string(where) + " (WM_LUPAUPDATE after moving the sheet" +
                            (shown ? "; last at pixel" + *at : "") + ")",
                        shown    ? Spread(*sample, Ms)
                        : loaded ? Failure(view)
                                 : "not loaded",
                        "-", "-", "<= 100 ms", shown && sample->Median() <= 0.100 && view.Succeeded});
    }
    // The square picture stretched to 6 x 3 and to 20 x 10 sheets, so that the sheet counts are those of the other
    // posters.
    for (const auto& [across, down] : posters) {
        const QString pdf = work + "/panorama-poster.pdf";
        const ChildRun print = RunChild({Program("poster_run"), "print", panorama.Path.toStdString(), pdf.toStdString(),
                                         std::to_string(across * 4960 - 8), std::to_string(down * 7016 - 8)},
                                        600, PanoramaAddressBytes);
        QFile::remove(pdf);
        const Sample said = Said(print.Output, "sheets");
        const int sheets = said.Values.size() == 1 ? static_cast<int>(said.Median()) : 0;
        rows.push_back(
            {"the " + name + ": start + load + " + std::to_string(across * down) + "-sheet print, one process, one run",
             print.Succeeded ? "peak " + Mb(static_cast<double>(print.PeakBytes)) + ", " + S(print.Seconds) + ", " +
                                   std::to_string(sheets) + " sheets"
                             : Failure(print) + " (peak " + Mb(static_cast<double>(print.PeakBytes)) + ")",
             "-", "-", "peak <= 1 GiB", print.Succeeded && sheets == across * down && print.PeakBytes <= GiB});
    }
    return "The " + name + " (quality " + std::to_string(PanoramaQuality) + ", " +
           Mb(static_cast<double>(panorama.Bytes)) + ") was " +
           (panorama.Cached ? "found in the work folder" : "written by this run") +
           (panorama.GeneratedSeconds > 0 ? "; writing it took " + S(panorama.GeneratedSeconds) : std::string()) + ".";
}

// ---- the gigapixel photo ----

// A 48000 x 32000 photo-like JPEG of quality 90, as a camera's stitched panorama might be, written once into the work
// folder (renamed into place when whole). Returns a sentence on it.
std::string KeepGigapixelPhoto(const QString& path) {
    if (QFileInfo::exists(path)) return "The 48000 x 32000 JPEG (quality 90) was found in the work folder.";
    std::cerr << "writing a 48000 x 32000 JPEG (once; a minute or more)...\n";
    const QString part = path + ".part";
    const double seconds = Seconds([&] { WritePhotoJpeg(part, 48000, 32000); });
    if (!QFile::rename(part, path)) throw std::runtime_error("cannot keep the gigapixel photo");
    return "The 48000 x 32000 JPEG (quality 90, " + Mb(static_cast<double>(QFileInfo(path).size())) +
           ") was written by this run in " + S(seconds) + ".";
}

void GigapixelCommandLineFigures(const QString& jpeg, const QString& folder, std::vector<Row>& rows) {
    CommandLineFigures(jpeg, "1.5 GP (48000 x 32000) JPEG", folder, {Img2pdfPdfposter(jpeg, folder)}, ProcessRuns, 1.0,
                       std::nullopt, GiB, rows, PanoramaAddressBytes);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir temporary;
    // The programs it starts need a runtime folder of their own, and say so when there is none.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", temporary.path().toLocal8Bit());
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(work);
    // The groups of rows named after the work folder, or all of them.
    const std::vector<std::string> groups{"loading", "metafile",  "decoder", "editing",   "preview", "printing",
                                          "marks",   "processes", "version", "gigapixel", "panorama"};
    const std::vector<std::string> named(argv + std::min(argc, 2), argv + argc);
    for (const std::string& group : named)
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
            std::cerr << "poster_bench: no rows named " << group
                      << "; the groups are loading, metafile, decoder, editing, preview, printing, marks, processes, "
                         "version, "
                         "gigapixel and panorama\n";
            return 2;
        }
    auto wanted = [&](const std::string& group) {
        return named.empty() || std::find(named.begin(), named.end(), group) != named.end();
    };
    const QString jpeg24 = work + "/photo-24mp.jpg", jpeg100 = work + "/photo-100mp.jpg",
                  png24 = work + "/photo-24mp.png";
    try {
        std::cerr << "writing the pictures...\n";
        WritePhotoJpeg(jpeg24, 6000, 4000);
        WritePhotoJpeg(jpeg100, 12240, 8160);
        QImage decoded24;
        DecodeJpeg(jpeg24, decoded24);
        if (wanted("printing") || wanted("processes")) WritePhotoPng(png24, decoded24);
        std::vector<Row> rows;
        std::string pictures;
        if (wanted("loading")) {
            std::cerr << "loading...\n";
            LoadingFigures(jpeg24, rows);
            LikenessFigures(jpeg24, decoded24, rows);
        }
        if (wanted("metafile")) {
            std::cerr << "loading a metafile...\n";
            const QString emf = work + "/chart.emf";
            WriteLargeEmf(emf, 14032, 9921);
            MetafileFigures(emf, rows);
        }
        if (wanted("decoder")) {
            std::cerr << "loading through the decoder program...\n";
            DecoderFigures(decoded24, work, rows);
        }
        if (wanted("editing")) {
            std::cerr << "editing...\n";
            EditFigures(rows);
        }
        if (wanted("preview")) {
            std::cerr << "previewing...\n";
            PreviewFigures(jpeg100, rows);
        }
        if (wanted("printing")) {
            std::cerr << "printing...\n";
            PrintFigures(jpeg24, png24, decoded24, work, rows);
        }
        if (wanted("marks")) {
            std::cerr << "printing with marks...\n";
            MarksFigures(jpeg24, work, rows);
        }
        if (wanted("processes")) {
            std::cerr << "whole processes...\n";
            JpegCommandLineFigures(jpeg24, "24 MP", work, rows);
            JpegCommandLineFigures(jpeg100, "100 MP", work, rows);
            PngCommandLineFigures(png24, work, rows);
        }
        if (wanted("version")) VersionFigure(rows);
        if (wanted("gigapixel")) {
            const QString gigapixel = work + "/photo-48000x32000.jpg";
            pictures += KeepGigapixelPhoto(gigapixel) + " ";
            std::cerr << "the gigapixel photo, whole processes...\n";
            GigapixelCommandLineFigures(gigapixel, work, rows);
        }
        if (wanted("panorama")) {
            // A panorama with restart markers can be entered part-way down; one without must be read from the top.
            pictures += PanoramaFigures(work, 1, {{6, 3}, {20, 10}}, rows) + " ";
            pictures += PanoramaFigures(work, 0, {{6, 3}}, rows);
        }

        std::cout << "Measured " << QDate::currentDate().toString(Qt::ISODate).toStdString() << " on " << Machine()
                  << ".\n"
                  << pictures << "\n\n";
        PrintTable(rows);
        return std::all_of(rows.begin(), rows.end(), [](const Row& row) { return row.Met; }) ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "the benchmark stopped: " << error.what() << '\n';
        return 2;
    }
}
