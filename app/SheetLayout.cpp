/*
 * Turns the output table's values into a sheet layout: how many sheets go across and down, the
 * selection grid of marked sheets, each sheet's picture and page rectangles, its caption marks and
 * the assembly map. ReadSheetInputs reads the cells afresh on each call, so every method sees the
 * tables as they stand now. RecalcSheets rebuilds the grid and stores the counts in State.
 * SheetRects computes one sheet and also stores the picture-per-dot scale in State, and MarksOf
 * and MapOfPoster build on SheetRects. Zero divisors and results beyond 32 bits give nullopt or
 * false rather than a wrapped value.
 */
#include "UMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <limits>

namespace {

// The sheet grid keys a cell by 16 bits of column and 16 of row, and builds and marks every cell at once: a
// layout beyond either bound is refused like a zero step rather than freezing the program.
constexpr std::int64_t MaxSheetColumns = 0xFFFF;
constexpr std::int64_t MaxSheetCells = 1'000'000;

// Every sum and product here is formed in 64 bits and checked with this before it is narrowed to
// int, so an oversized layout is refused instead of wrapping.
bool FitsInt(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Sheets needed, in ten-thousandths: printed 10000 dots, overlap 200 and step 4900 give 9800 /
// 4900 = 2, stored as 20000. A zero step gives nullopt.
std::optional<Fixed4> SheetCount(std::int64_t printed, std::int64_t overlap, std::int64_t step) {
    if (step == 0) return std::nullopt;
    return RoundHalfEven(static_cast<long double>(printed - overlap) / step * 10000);
}

} // namespace

// Rows above 10 are output-table rows less 10, so rows 11 to 20 are its rows 1 to 10, and rows 1
// to 4 are the printer table. Column 3 is read in both, which in the printer table holds the dots
// that DotsText writes.
TFMain::SheetInputs TFMain::ReadSheetInputs() const {
    SheetInputs in;
    in.PWd = ReadTableInt(11, 3);
    in.PHd = ReadTableInt(12, 3);
    in.OvX = ReadTableInt(15, 3);
    in.OvY = ReadTableInt(16, 3);
    in.ML = ReadTableInt(17, 3);
    in.MT = ReadTableInt(18, 3);
    in.MR = ReadTableInt(19, 3);
    in.MB = ReadTableInt(20, 3);
    in.SW = ReadTableInt(1, 3);
    in.SH = ReadTableInt(2, 3);
    in.OffX = ReadTableInt(3, 3);
    in.OffY = ReadTableInt(4, 3);
    return in;
}

// The grid and marks are cleared first, so a refused layout leaves an empty grid behind.
void TFMain::RecalcSheets() {
    UpdateMarkerDistance();
    State.LupaOriginX = 0;
    State.LupaOriginY = 0;
    GSel->SetRowCount(0);
    GSel->ClearRows();
    GSel->ClearMarks(true);

    const SheetInputs in = ReadSheetInputs();
    // Both counts stay unknown until the picture is at least 2 pixels wide. The height is not
    // tested.
    const std::optional<Fixed4> across =
        State.PictureWidth() < 2 ? std::nullopt : SheetCount(in.PWd, in.OvX, in.StepX());
    const std::optional<Fixed4> down = State.PictureWidth() < 2 ? std::nullopt : SheetCount(in.PHd, in.OvY, in.StepY());
    // Whole part plus one: 20000 gives 3 columns and 25000 gives 3. Division truncates toward
    // zero, so -25000 gives -1.
    const std::int64_t columns = across ? *across / 10000 + 1 : 0;
    const std::int64_t rows = down ? *down / 10000 + 1 : 0;
    // The counts are clamped at 0 before the product is taken, so two negative counts cannot pass
    // the cell limit as a positive product.
    if (!across || !down || columns > MaxSheetColumns || rows > MaxSheetColumns ||
        std::max<std::int64_t>(columns, 0) * std::max<std::int64_t>(rows, 0) > MaxSheetCells) {
        State.SheetsAcross = 0;
        State.SheetsDown = 0;
        LRes->SetText(tr("Площадь, листов: ?"));
        // The -1, -1 pair asks for no sheet to be shown.
        PostMessage(this, WM_SHOWSHEET, -1, -1);
        UpdateMarksNote();
        return;
    }
    State.SheetsAcross = *across;
    State.SheetsDown = *down;
    LRes->SetText(tr("Площадь, листов: %1 x %2").arg(FormatFixed4(*across, 1), FormatFixed4(*down, 1)));

    // Counts below -1 leave no sheet column; the grid takes a negative count as none.
    const int na = static_cast<int>(std::max<std::int64_t>(columns - 1, -2));
    const int nd = static_cast<int>(std::max<std::int64_t>(rows - 1, -2));
    // The extra column and row are the fixed headers. A count of -2 leaves a grid of 0 columns and
    // 0 rows.
    GSel->SetColCount(na + 2);
    GSel->SetRowCount(nd + 2);
    GSel->SetFixedColCount(1);
    GSel->SetFixedRowCount(1);
    // The header row is stored whole: cell by cell, every store would copy the growing line again, which takes
    // minutes at the widest layouts.
    if (na >= 0) {
        QString header;
        // A separator goes before each header, which leaves the fixed corner cell empty.
        for (int c = 1; c <= na + 1; ++c)
            header += GSel->Separator + HexHeader(c);
        GSel->SetRows({header});
    }
    // Every sheet starts marked, so a fresh layout prints every sheet.
    for (int r = 1; r <= nd + 1; ++r) {
        GSel->SetCell(0, r, HexHeader(r));
        for (int c = 1; c <= na + 1; ++c)
            GSel->Mark({c, r}, true);
    }
    UpdateMarksNote();
}

// Maps a page dot to a preview pixel through the printer table's offset and paper size: page 0,
// offset 100, preview width 200 and paper 5000 give 100 * 200 / 5000 = 4.
std::optional<int> TFMain::PageToPreviewX(int x) const {
    return PageToPreview(x, ReadTableInt(3, 3), PreIm->width(), ReadTableInt(1, 3));
}

std::optional<int> TFMain::PageToPreviewY(int y) const {
    return PageToPreview(y, ReadTableInt(4, 3), PreIm->height(), ReadTableInt(2, 3));
}

// Gives nullopt for a paper size of zero, for an offset sum or product beyond int, or when
// TryRoundInt fails.
std::optional<int> TFMain::PageToPreview(std::int64_t page, int offset, int imageSize, int paperSize) {
    const std::int64_t product = (page + offset) * imageSize; // an integer product in the tables' arithmetic
    if (paperSize == 0 || !FitsInt(page + offset) || !FitsInt(product)) return std::nullopt;
    return TryRoundInt(static_cast<double>(static_cast<long double>(product) / paperSize));
}

// i and j count from zero. Source is in picture pixels. Target is in page dots, or in preview
// pixels when ForPreview is set. Sheets are a whole UW minus the overlap apart.
bool TFMain::SheetRects(int i, int j, TRect& Source, TRect& Target, bool ForPreview) {
    const SheetInputs in = ReadSheetInputs();
    if (in.PWd == 0 || in.PHd == 0) return false;
    State.PicPerDotX = static_cast<long double>(State.PictureWidth()) / in.PWd;
    State.PicPerDotY = static_cast<long double>(State.PictureHeight()) / in.PHd;
    // The left margin is measured from the paper edge, while the page is drawn from the printable
    // area's origin, so the printer offset is subtracted.
    const std::int64_t x0 = static_cast<std::int64_t>(in.ML) - in.OffX;
    const std::int64_t y0 = static_cast<std::int64_t>(in.MT) - in.OffY;
    const std::int64_t uw = in.UW(), uh = in.UH();

    // With a picture 1000 pixels wide, PWd 10000, UW 4900 and OvX 200, the scale is 0.1 and sheet
    // 2 starts at 4700 * 0.1 * 2 = 940.
    const auto srcLeft = TryRoundInt(static_cast<double>((uw - in.OvX) * State.PicPerDotX * i));
    const auto srcTop = TryRoundInt(static_cast<double>((uh - in.OvY) * State.PicPerDotY * j));
    auto srcW = TryRoundInt(static_cast<double>(uw * State.PicPerDotX));
    auto srcH = TryRoundInt(static_cast<double>(uh * State.PicPerDotY));
    if (!srcLeft || !srcTop || !srcW || !srcH) return false;
    // The last column and row of sheets carry only what is left of the picture.
    const std::int64_t width =
        std::min<std::int64_t>(*srcW, static_cast<std::int64_t>(State.PictureWidth()) - *srcLeft);
    const std::int64_t height =
        std::min<std::int64_t>(*srcH, static_cast<std::int64_t>(State.PictureHeight()) - *srcTop);
    // In that example srcW is 490 but only 60 pixels remain, so width is 60 and the target width
    // is 600 dots.
    const auto tw = TryRoundInt(static_cast<double>(width / State.PicPerDotX));
    const auto th = TryRoundInt(static_cast<double>(height / State.PicPerDotY));
    if (!tw || !th) return false;
    const std::int64_t targetW = std::min<std::int64_t>(uw, *tw), targetH = std::min<std::int64_t>(uh, *th);

    // Every corner is checked before any narrowing cast below.
    const std::int64_t corners[] = {*srcLeft + width, *srcTop + height, x0, y0, x0 + targetW, y0 + targetH};
    for (std::int64_t v : corners)
        if (!FitsInt(v)) return false;
    Source = {*srcLeft, *srcTop, static_cast<int>(*srcLeft + width), static_cast<int>(*srcTop + height)};
    if (!ForPreview) {
        Target = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x0 + targetW),
                  static_cast<int>(y0 + targetH)};
        return true;
    }
    const auto left = PageToPreviewX(static_cast<int>(x0)), top = PageToPreviewY(static_cast<int>(y0));
    const auto right = PageToPreviewX(static_cast<int>(x0 + targetW));
    const auto bottom = PageToPreviewY(static_cast<int>(y0 + targetH));
    if (!left || !top || !right || !bottom) return false;
    Target = {*left, *top, *right, *bottom};
    return true;
}

namespace {

// A length of the output table in centimetres without trailing zeros: "120", "32.8".
QString CentimetresText(const QString& cell) {
    // Zeros are stripped only when there is a dot: "120" stays, "32.80" becomes "32.8" and "5.00"
    // becomes "5".
    QString text = cell.trimmed();
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    return text;
}

} // namespace

// Neighbours are named only when they are inside the grid and hold some picture. A place above 0
// reads "place / marked count · size".
std::optional<SheetMarks> TFMain::MarksOf(int i, int j, int place, bool ForPreview) {
    TRect source, target;
    if (!SheetRects(i, j, source, target, ForPreview)) return std::nullopt;
    const SheetInputs in = ReadSheetInputs();
    const int columns = GSel->ColCount() - 1, rows = GSel->RowCount() - 1;
    // A neighbour is a sheet of the grid that carries some of the picture.
    auto neighbour = [&](int ni, int nj) {
        TRect s, t;
        if (ni < 0 || nj < 0 || ni >= columns || nj >= rows || !SheetRects(ni, nj, s, t, false) || s.Width() <= 0 ||
            s.Height() <= 0)
            return QString();
        return SheetName(ni + 1, nj + 1);
    };
    SheetMarks marks;
    marks.Neighbours = {neighbour(i - 1, j), neighbour(i, j - 1), neighbour(i + 1, j), neighbour(i, j + 1)};
    marks.Target = target;
    marks.Name = SheetName(i + 1, j + 1);
    const QString size = PosterSizeText();
    marks.Place = place > 0 ? QString::number(place) + QStringLiteral(" / ") + QString::number(GSel->MarkCount()) +
                                  QStringLiteral(" · ") + size
                            : size;
    if (!ForPreview) {
        // At 600 dpi the line is 4 dots, the hatch step 72 and the font 58.
        const int dpi = std::max(1, PInfo.PixelsPerInchX());
        marks.Page = {0, 0, PInfo.PageWidth(), PInfo.PageHeight()};
        marks.OverlapX = in.OvX;
        marks.OverlapY = in.OvY;
        marks.LineWidth = std::max(1, dpi / 127); // 0.2 mm
        marks.HatchStep = std::max(2, dpi * 3 / 25);
        marks.FontHeight = std::max(6, dpi * 7 / 72);
        return marks;
    }
    // The preview uses fixed small sizes. It needs every page corner and both overlaps to map to
    // the preview.
    const auto left = PageToPreviewX(0), top = PageToPreviewY(0);
    const auto right = PageToPreviewX(PInfo.PageWidth()), bottom = PageToPreviewY(PInfo.PageHeight());
    const auto overlapX = DotsToPreview(in.OvX), overlapY = DotsToPreview(in.OvY);
    if (!left || !top || !right || !bottom || !overlapX || !overlapY) return std::nullopt;
    marks.Page = {*left, *top, *right, *bottom};
    marks.OverlapX = *overlapX;
    marks.OverlapY = *overlapY;
    marks.LineWidth = 1;
    marks.HatchStep = 3;
    marks.FontHeight = 7;
    return marks;
}

QString TFMain::PosterSizeText() const {
    return CentimetresText(O->GetCell(1, 1)) + QStringLiteral(" × ") + CentimetresText(O->GetCell(1, 2)) +
           QStringLiteral(" cm");
}

// Each sheet is placed at its step times its index in poster dots. Unmarked sheets are included
// with their mark flag. Sheets whose rectangles fail, or whose extent passes int, are skipped.
AssemblyMap TFMain::MapOfPoster() {
    const SheetInputs in = ReadSheetInputs();
    const int dpi = std::max(1, PInfo.PixelsPerInchX());
    AssemblyMap map;
    map.Page = {0, 0, PInfo.PageWidth(), PInfo.PageHeight()};
    map.DotsPerInch = dpi;
    map.Margin = dpi / 4;
    map.FontHeight = std::max(6, dpi * 10 / 72);
    map.PosterWidth = in.PWd;
    map.PosterHeight = in.PHd;
    const int columns = std::max(0, GSel->ColCount() - 1), rows = std::max(0, GSel->RowCount() - 1);
    map.Title = PosterSizeText() + QStringLiteral(" · ") + QString::number(columns) + QStringLiteral(" × ") +
                QString::number(rows) + QStringLiteral(" = ") + QString::number(columns * rows);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            TRect source, target;
            if (!SheetRects(i, j, source, target, false)) continue;
            const std::int64_t left = in.StepX() * i, top = in.StepY() * j;
            if (!FitsInt(left + target.Width()) || !FitsInt(top + target.Height())) continue;
            map.Sheets.push_back({{static_cast<int>(left), static_cast<int>(top),
                                   static_cast<int>(left + target.Width()), static_cast<int>(top + target.Height())},
                                  SheetName(i + 1, j + 1),
                                  GSel->IsMarked({i + 1, j + 1})});
        }
    return map;
}

// Only the first and last sheets are tested. A sheet for which MarksOf gives nothing does not hide
// the note.
void TFMain::UpdateMarksNote() {
    bool room = true;
    const int columns = GSel->ColCount() - 1, rows = GSel->RowCount() - 1;
    if (CBMarks->isChecked() && columns > 0 && rows > 0) {
        // Margins and overlaps are alike for all sheets; only the last column and row hold less picture.
        for (const auto& [i, j] : {std::pair{0, 0}, std::pair{columns - 1, rows - 1}})
            if (const std::optional<SheetMarks> marks = MarksOf(i, j, 0, false)) room = room && marks->HasRoom();
    }
    LMarks->setVisible(!room);
}

// Grid cells count from 1 and sheets from 0. The subtraction is done in 64 bits so that the
// smallest int cannot overflow.
void TFMain::GSelSelect(TZtGrid*, int ACol, int ARow) {
    PostMessage(this, WM_SHOWSHEET, static_cast<std::int32_t>(static_cast<std::int64_t>(ACol) - 1),
                static_cast<std::int32_t>(static_cast<std::int64_t>(ARow) - 1));
}

void TFMain::GSelGetDrawValue(TZtGrid*, int ACol, int ARow, QString& Value) {
    // A marked cell is drawn as X, whatever text it holds.
    if (GSel->IsMarked({ACol, ARow})) Value = QStringLiteral("X");
}

void TFMain::GSelKeyDown(TZtGrid*, int& Key, Qt::KeyboardModifiers) {
    // Toggling works only while the print button is enabled and the grid has sheet rows.
    if (BPrint->isEnabled() && GSel->RowCount() > 1 && Key == 45) GSel->ToggleMark({GSel->Col(), GSel->Row()}, true);
}
