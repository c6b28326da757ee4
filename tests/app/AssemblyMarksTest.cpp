#include "MainWindowFixture.h"
#include "SlowLoader.h"
#include "SpoolerOutput.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <random>

namespace {

// An A4 printer at 300 dpi with 50 dots of unprintable edge, so that a rendering at 300 dpi has one pixel per dot.
DeviceCaps A4At300() {
    DeviceCaps caps = TestPrinter::A4At600();
    caps.PhysicalWidth = 2480;
    caps.PhysicalHeight = 3508;
    caps.PhysicalOffsetX = caps.PhysicalOffsetY = 50;
    caps.HorzRes = 2380;
    caps.VertRes = 3408;
    caps.LogPixelsX = caps.LogPixelsY = 300;
    return caps;
}

constexpr int Cm = 118; // dots at 300 dpi

struct Layout {
    const char* Name;
    int Overlap;         // dots
    int Margin;          // dots, each side, from the paper's edge
    int Across;          // sheets
    int Down;            // sheets
    bool RoomEverywhere; // whether the window keeps quiet about missing room
};

void PrintTo(const Layout& layout, std::ostream* os) {
    *os << layout.Name;
}

class AssemblyMarks : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Platform.Printer.Caps = A4At300();
        Platform.Printer.PdfFile = Files.filePath("poster.pdf");
    }

    // A black picture laid out as `layout` asks, a bitmap or a drawing; every sheet of the grid marked.
    void StartWith(const Layout& layout, bool drawing = false) {
        Start();
        if (drawing) {
            QFile svg(Files.filePath(QStringLiteral("black.svg")));
            ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
            svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='600' height='400'>"
                      "<rect width='600' height='400'/></svg>");
            svg.close();
            Window->LoadPicture(svg.fileName());
            FinishLoad(*Window);
        } else {
            QImage picture(600, 400, QImage::Format_RGB32);
            picture.fill(Qt::black);
            Window->AcceptPicture({std::move(picture), {}}, QStringLiteral("/pictures/black.bmp"));
        }
        RunQueue();
        Window->CBProp->setChecked(false);
        for (int row : {7, 8, 9, 10})
            Type(3, row, QString::number(layout.Margin));
        Type(3, 5, QString::number(layout.Overlap));
        Type(3, 6, QString::number(layout.Overlap));
        // Just short of a whole count, so that no empty sheet follows the last.
        const int usableX = 2480 - 2 * layout.Margin, usableY = 3508 - 2 * layout.Margin;
        Type(3, 1, QString::number((layout.Across - 1) * (usableX - layout.Overlap) + usableX - 20));
        Type(3, 2, QString::number((layout.Down - 1) * (usableY - layout.Overlap) + usableY - 20));
        ASSERT_EQ(Window->GSel->ColCount(), layout.Across + 1);
        ASSERT_EQ(Window->GSel->RowCount(), layout.Down + 1);
    }

    void PrintWithMarks(bool marks) {
        Window->CBMarks->setChecked(marks);
        RunQueue();
        Window->BPrintClick(Window->BPrint);
        RunQueue();
    }

    // Page `page` (from 1) rendered at 300 dpi in grey; pixel (x, y) is page dot (x - 50, y - 50).
    QImage Render(int page) {
        const QString prefix = Files.filePath(QStringLiteral("page%1").arg(page));
        SpoolerOutput::Run("pdftoppm", {"-r", "300", "-gray", "-png", "-singlefile", "-f", QString::number(page), "-l",
                                        QString::number(page), Platform.Printer.PdfFile, prefix});
        QImage image(prefix + ".png");
        return image.convertToFormat(QImage::Format_Grayscale8);
    }

    QString TextOf(int page) {
        return SpoolerOutput::Run(
            "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), Platform.Printer.PdfFile, "-"});
    }

    static QString Name(int i, int j) { return QStringLiteral("H%1:V%2").arg(HexHeader(i + 1), HexHeader(j + 1)); }

    // Checks one printed sheet against the layout: its own part pure picture, its trim lines at the edges where it
    // is cut, its glue strips where the next sheets cover it, its label and its neighbours'.
    void ExpectMarkedSheet(const QImage& raster, const QString& text, int i, int j, const Layout& layout) {
        SCOPED_TRACE(Name(i, j).toStdString());
        TRect source, target;
        ASSERT_TRUE(Window->SheetRects(i, j, source, target, false));
        const int columns = Window->GSel->ColCount() - 1, rows = Window->GSel->RowCount() - 1;
        const bool left = i > 0, top = j > 0, right = i + 1 < columns, bottom = j + 1 < rows;
        const int glue = std::max(layout.Overlap, 0);
        // In raster pixels, clipped to the printable area.
        const int ownLeft = std::max(target.Left, 0) + 50, ownTop = std::max(target.Top, 0) + 50;
        const int ownRight = target.Right - (right ? glue : 0) + 50,
                  ownBottom = target.Bottom - (bottom ? glue : 0) + 50;
        auto grey = [&](int x, int y) { return qGray(raster.pixel(x, y)); };

        int stray = 0;
        for (int y = ownTop + 1; y < ownBottom - 1; y += 3)
            for (int x = ownLeft + 1; x < ownRight - 1; x += 3)
                stray += grey(x, y) > 16 ? 1 : 0;
        EXPECT_EQ(stray, 0) << "mark ink inside the sheet's own part";

        // The trim lines (mid grey), looked for along the first row and column of the printable area, where no
        // label goes.
        auto trimGrey = [&](int x, int y) { return std::abs(grey(x, y) - 128) < 40; };
        int lineEnd = -1;
        for (int x = 0; x < ownLeft + 2; ++x)
            if (trimGrey(x, 52)) lineEnd = x + 1;
        if (left && target.Left > 0)
            EXPECT_NEAR(lineEnd, target.Left + 50, 1) << "left trim line";
        else
            EXPECT_EQ(lineEnd, -1) << "a left trim line where none belongs";
        lineEnd = -1;
        for (int y = 0; y < ownTop + 2; ++y)
            if (trimGrey(52, y)) lineEnd = y + 1;
        if (top && target.Top > 0)
            EXPECT_NEAR(lineEnd, target.Top + 50, 1) << "top trim line";
        else
            EXPECT_EQ(lineEnd, -1) << "a top trim line where none belongs";

        // The glue strip: light bars over the picture from where the overlap begins to the picture's edge.
        bool barFound = false;
        for (int y = ownTop; y < ownBottom && right && glue > 0 && !barFound; ++y) {
            if (grey(target.Right + 50 - 1, y) < 100) continue;
            barFound = true;
            int start = target.Right + 50 - 1;
            while (start > 0 && grey(start - 1, y) > 100)
                --start;
            EXPECT_NEAR(start, target.Right - glue + 50, 1) << "right glue strip";
        }
        EXPECT_EQ(barFound, right && glue > 0);

        if (!layout.RoomEverywhere) return;
        QStringList names{Name(i, j)};
        if (left) names << Name(i - 1, j);
        if (top) names << Name(i, j - 1);
        if (right) names << Name(i + 1, j);
        if (bottom) names << Name(i, j + 1);
        for (const QString& name : names)
            EXPECT_TRUE(text.contains(name)) << name.toStdString() << " not in " << text.toStdString();
    }

    // The poster printed with marks: the map first, then each sheet's share with its marks outside it.
    void ExpectMarkedPoster(const Layout& layout) {
        PrintWithMarks(true);
        const int sheets = layout.Across * layout.Down;
        ASSERT_EQ(SpoolerOutput::PageCount(Platform.Printer.PdfFile), sheets + 1);
        EXPECT_EQ(Window->LMarks->isHidden(), layout.RoomEverywhere);
        const QString map = TextOf(1);
        for (int i = 0; i < layout.Across; ++i)
            for (int j = 0; j < layout.Down; ++j)
                EXPECT_TRUE(map.contains(Name(i, j))) << map.toStdString();
        EXPECT_TRUE(map.contains(QStringLiteral("%1 × %2 = %3").arg(layout.Across).arg(layout.Down).arg(sheets)))
            << map.toStdString();
        for (int page = 1; page <= sheets; ++page) {
            const QImage raster = Render(page + 1);
            ASSERT_EQ(raster.size(), QSize(2480, 3508));
            const QString text = TextOf(page + 1);
            ExpectMarkedSheet(raster, text, (page - 1) % layout.Across, (page - 1) / layout.Across, layout);
            if (layout.RoomEverywhere) {
                EXPECT_TRUE(text.contains(QStringLiteral("%1 / %2").arg(page).arg(sheets))) << text.toStdString();
            }
        }
    }

    QTemporaryDir Files;
};

class MarkedLayouts : public AssemblyMarks, public ::testing::WithParamInterface<Layout> {};

TEST_P(MarkedLayouts, EveryPageCarriesItsMarksOutsideItsOwnPart) {
    const Layout layout = GetParam();
    StartWith(layout);
    ExpectMarkedPoster(layout);
}

INSTANTIATE_TEST_SUITE_P(, MarkedLayouts,
                         ::testing::Values(Layout{"overlap1cm_margins1cm_3x2", Cm, Cm, 3, 2, true},
                                           Layout{"overlap0_margins1cm_3x2", 0, Cm, 3, 2, true},
                                           Layout{"overlapNegative_margins1cm_3x2", -Cm / 2, Cm, 3, 2, true},
                                           Layout{"overlap1cm_margins0_3x2", Cm, 0, 3, 2, false},
                                           Layout{"overlap0_margins0_2x2", 0, 0, 2, 2, false},
                                           Layout{"single_sheet", Cm, Cm, 1, 1, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A drawing's sheets carry its vectors, placed as a bitmap's share would be, and the same marks.
TEST_F(AssemblyMarks, ADrawingsSheetsCarryItsVectorsAndTheirMarks) {
    const Layout layout{"drawing_3x2", Cm, Cm, 3, 2, true};
    StartWith(layout, true);
    ExpectMarkedPoster(layout);
    // The map on the first page shows the picture small, as pixels; the sheets have none.
    for (const SpoolerOutput::PdfImage& image : SpoolerOutput::Images(Platform.Printer.PdfFile))
        EXPECT_EQ(image.Page, 1);
    QFile poster(Platform.Printer.PdfFile);
    ASSERT_TRUE(poster.open(QIODevice::ReadOnly));
    EXPECT_EQ(poster.readAll().count("/Subtype /Form"), 1);
}

// Three-digit names from the 256th column on, and sheets left out of the print still named by their neighbours.
TEST_F(AssemblyMarks, WideLayoutsAndUnmarkedSheetsKeepTheirNames) {
    const Layout layout{"300x2", Cm, Cm, 300, 2, true};
    StartWith(layout);
    Window->GSel->ClearMarks(true);
    for (int column : {255, 256, 257})
        Window->GSel->Mark({column, 1}, true);
    Window->GSel->Unmark({256, 1}, true);
    PrintWithMarks(true);
    ASSERT_EQ(SpoolerOutput::PageCount(Platform.Printer.PdfFile), 3);
    const QString first = TextOf(2), second = TextOf(3);
    EXPECT_TRUE(first.contains("HFF:V01") && first.contains("H100:V01") && first.contains("HFE:V01"))
        << first.toStdString();
    EXPECT_TRUE(second.contains("H101:V01") && second.contains("H100:V01") && second.contains("H102:V01"))
        << second.toStdString();
    EXPECT_TRUE(first.contains("1 / 2") && second.contains("2 / 2"));
    ExpectMarkedSheet(Render(3), second, 256, 0, layout);
}

// With the switch off the pages carry the picture alone, one copy each, exactly as without the switch.
TEST_F(AssemblyMarks, SwitchedOffThePagesAreTheSameAsBefore) {
    Platform.Printer.PdfFile.clear();
    StartWith({"3x2", Cm, Cm, 3, 2, true});
    EXPECT_FALSE(Window->CBMarks->isChecked());
    PrintWithMarks(false);
    PrintWithMarks(true);
    PrintWithMarks(false);
    ASSERT_EQ(Platform.Printer.Documents.size(), 3u);
    const auto& before = Platform.Printer.Documents[0].Pages;
    const auto& marked = Platform.Printer.Documents[1].Pages;
    const auto& after = Platform.Printer.Documents[2].Pages;
    ASSERT_EQ(before.size(), 6u);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t p = 0; p < before.size(); ++p) {
        ASSERT_EQ(before[p].Ops.size(), 1u);
        EXPECT_EQ(before[p].Ops[0].Kind, RecordingCanvas::OpKind::CopyRect);
        ASSERT_EQ(after[p].Ops.size(), 1u);
        EXPECT_EQ(after[p].Ops[0].Rect, before[p].Ops[0].Rect);
        EXPECT_EQ(after[p].Ops[0].Source, before[p].Ops[0].Source);
        // The marked page, after the map, starts with the same copy and adds its marks over it.
        ASSERT_GT(marked[p + 1].Ops.size(), 1u);
        EXPECT_EQ(marked[p + 1].Ops[0].Rect, before[p].Ops[0].Rect);
    }
}

// Cut at the trim lines and laid by the marks alone (each sheet's cut edge on its left and top neighbours' glue
// strips), the printed sheets give back the picture dot for dot: a 3 x 2 poster with 1 cm overlaps and margins, one
// dot per picture pixel, on small sheets to keep the rasters small.
TEST_F(AssemblyMarks, SheetsCutAndLaidByTheirMarksReproduceThePicture) {
    DeviceCaps& caps = Platform.Printer.Caps;
    caps.PhysicalWidth = 1240;
    caps.PhysicalHeight = 1748;
    caps.HorzRes = 1140;
    caps.VertRes = 1648;
    Start();
    const int width = 2 * (1004 - Cm) + 1004 - 20, height = (1512 - Cm) + 1512 - 20;
    QImage picture(width, height, QImage::Format_RGB32);
    // Blocks of 3 x 3 dots in full and empty channels: the renderer's smoothing and colour conversion leave a
    // block's middle on its side of the half, and a sheet laid two dots off puts another block there.
    std::mt19937 random(34);
    std::vector<QRgb> blocks((width / 3 + 1) * (height / 3 + 1));
    for (QRgb& block : blocks)
        block = qRgb(random() & 1 ? 255 : 0, random() & 1 ? 255 : 0, random() & 1 ? 255 : 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, blocks[y / 3 * (width / 3 + 1) + x / 3]);
    Window->AcceptPicture({picture, {}}, QStringLiteral("/pictures/pattern.bmp"));
    RunQueue();
    for (int row : {5, 6, 7, 8, 9, 10})
        Type(3, row, QString::number(Cm));
    ASSERT_EQ(Values(Window->O, 1).last(), QString::number(width));
    ASSERT_EQ(Window->GSel->ColCount(), 4);
    ASSERT_EQ(Window->GSel->RowCount(), 3);
    PrintWithMarks(true);
    ASSERT_EQ(SpoolerOutput::PageCount(Platform.Printer.PdfFile), 7);

    auto trimGrey = [](QRgb c) {
        return std::abs(qGray(c) - 128) < 40 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
    };
    auto hatch = [](QRgb c) { return qRed(c) == 200 && qGreen(c) == 200 && qBlue(c) == 200; };
    QImage poster(width, height, QImage::Format_RGB32);
    poster.fill(Qt::magenta);
    std::vector<int> posterX(3, 0), posterY(2, 0);
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(Name(i, j).toStdString());
            const QImage page = [&] {
                const QString prefix = Files.filePath(QStringLiteral("sheet%1").arg(j * 3 + i)); // page 1 is the map
                SpoolerOutput::Run("pdftoppm",
                                   {"-r", "300", "-png", "-singlefile", "-f", QString::number(j * 3 + i + 2), "-l",
                                    QString::number(j * 3 + i + 2), Platform.Printer.PdfFile, prefix});
                return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
            }();
            ASSERT_EQ(page.size(), QSize(1240, 1748));
            TRect source, target;
            ASSERT_TRUE(Window->SheetRects(i, j, source, target, false));
            // Cut along the trim lines, or along the picture's edge at the poster's outer edges.
            int cutX = target.Left + 50, cutY = target.Top + 50;
            if (i > 0) {
                cutX = 0;
                while (cutX < page.width() && !trimGrey(page.pixel(cutX, 52)))
                    ++cutX;
                while (cutX < page.width() && trimGrey(page.pixel(cutX, 52)))
                    ++cutX;
            }
            if (j > 0) {
                cutY = 0;
                while (cutY < page.height() && !trimGrey(page.pixel(52, cutY)))
                    ++cutY;
                while (cutY < page.height() && trimGrey(page.pixel(52, cutY)))
                    ++cutY;
            }
            const int endX = target.Right + 50, endY = target.Bottom + 50;
            for (int y = cutY; y < endY; ++y)
                for (int x = cutX; x < endX; ++x) {
                    const int px = posterX[i] + x - cutX, py = posterY[j] + y - cutY;
                    if (px >= 0 && py >= 0 && px < width && py < height) poster.setPixel(px, py, page.pixel(x, y));
                }
            // Where the next sheets go: the first bar of the glue strips tells where their cut edges lie.
            if (i < 2) {
                int y = cutY;
                while (y < endY && !hatch(page.pixel(endX - 1, y)))
                    ++y;
                ASSERT_LT(y, endY) << "no glue strip at the right";
                int start = endX - 1;
                while (hatch(page.pixel(start - 1, y)))
                    --start;
                posterX[i + 1] = posterX[i] + start - cutX;
            }
            if (j < 1 && i == 0) {
                int x = cutX;
                while (x < endX && !hatch(page.pixel(x, endY - 1)))
                    ++x;
                ASSERT_LT(x, endX) << "no glue strip at the bottom";
                int start = endY - 1;
                while (hatch(page.pixel(x, start - 1)))
                    --start;
                posterY[j + 1] = posterY[j] + start - cutY;
            }
        }
    }
    int wrong = 0;
    for (int y = 1; y < height; y += 3)
        for (int x = 1; x < width; x += 3)
            wrong += (poster.pixel(x, y) & 0x808080) != (picture.pixel(x, y) & 0x808080);
    EXPECT_EQ(wrong, 0) << "of " << blocks.size() << " blocks";
}

// The map on the first page: the picture in small, every sheet framed and named, the one left out greyed.
TEST_F(AssemblyMarks, TheMapShowsEverySheetAndGreysTheOnesLeftOut) {
    Platform.Printer.PdfFile.clear();
    StartWith({"3x2", Cm, Cm, 3, 2, true});
    Window->GSel->Unmark({2, 2}, true);
    PrintWithMarks(true);
    ASSERT_EQ(Platform.Printer.Documents.size(), 1u);
    ASSERT_EQ(Platform.Printer.Documents[0].Pages.size(), 6u);
    RecordingCanvas map;
    map.Ops = Platform.Printer.Documents[0].Pages[0].Ops;
    const auto copies = map.OpsOf(RecordingCanvas::OpKind::CopyRect);
    ASSERT_EQ(copies.size(), 1u);
    const TRect whole = copies[0].Rect;
    EXPECT_EQ(map.OpsOf(RecordingCanvas::OpKind::Rectangle).size(), 6u);
    std::vector<TRect> greyed;
    for (const auto& fill : map.OpsOf(RecordingCanvas::OpKind::FillRect))
        if (fill.Brush.Color == SheetMarks::HatchColor) greyed.push_back(fill.Rect);
    ASSERT_EQ(greyed.size(), 1u);
    // The second sheet of the second row: right of the middle, in the lower half.
    EXPECT_GT(greyed[0].Left, whole.Left + whole.Width() / 4);
    EXPECT_LT(greyed[0].Right, whole.Right - whole.Width() / 4);
    EXPECT_GT(greyed[0].Top, whole.Top + whole.Height() / 4);
    const QStringList texts = map.Texts();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_TRUE(texts.contains(Name(i, j))) << Name(i, j).toStdString();
    EXPECT_TRUE(texts.filter(QStringLiteral("3 × 2 = 6")).size() == 1) << texts.join('|').toStdString();
}

} // namespace
