/*
 * Draws the selected sheet's preview and the magnifier, and turns mouse actions on them into
 * picked points and marker positions. ShowSheet renders the sheet's part of the picture, either
 * from the drawing or from the bitmap, then adds marks, markers, the printable frame and the sheet
 * name. It then posts WM_LUPAUPDATE so that the magnifier redraws afterwards. LupaUpdate keeps the
 * window's span and picture offset in State. ILupaMouseMove and ILupaDblClick rely on those
 * values, so the magnifier must have been updated before a marker is placed.
 */
#include "UMain.h"

#include <QCheckBox>
#include <QLabel>
#include <chrono>
#include <cmath>

namespace {

// The magnifier image's side in pixels; the window gives ILupa the same 118 by 118 size.
constexpr int LupaSize = 118;

// How long the screen waits for a drawing to draw a view before it shows the picture's bitmap instead.
constexpr std::chrono::milliseconds ScreenTimeLimit{2000};

// Where a picture point lands when Source is shown in Target; nothing when Source has no width or height.
std::optional<int> MapCoordinate(int targetFrom, int targetSize, int point, int sourceFrom, int sourceSize) {
    std::int32_t product = 0;
    // The subtraction is widened to 64 bits so that only the product can overflow. For example,
    // target 0 to 210 and source 100 with size 1000 map point 600 to 210 * 500 / 1000 = 105.
    if (sourceSize == 0 || __builtin_mul_overflow(targetSize, point - static_cast<std::int64_t>(sourceFrom), &product))
        return std::nullopt;
    const auto offset = TryRoundInt(static_cast<double>(static_cast<long double>(product) / sourceSize));
    if (!offset) return std::nullopt;
    // The marker's box reaches 3 pixels beyond its point.
    std::int32_t point32 = 0;
    // Keeps the marker box's corners at x - 2 and x + 3, as DrawMarkers uses them, within int32.
    if (__builtin_add_overflow(targetFrom, *offset, &point32) || point32 > INT32_MAX - 3 || point32 < INT32_MIN + 2)
        return std::nullopt;
    return point32;
}

// The page that the sheet in cell (g, f) becomes in the print: marked sheets print in row-major order.
int PlaceInPrint(TZtGrid& grid, int g, int f) {
    // g and f are one-based grid cells, with column and row 0 as headings. The result is 0 for a
    // cell out of range or unmarked. Otherwise it counts the marked cells up to and including this
    // one, so it starts at 1. With three all-marked columns, cell (2, 2) gives 3 + 2 = 5.
    if (g >= grid.ColCount() || f >= grid.RowCount() || !grid.IsMarked({g, f})) return 0;
    int place = 0;
    for (int r = 1; r <= f; ++r)
        for (int c = 1; c < (r == f ? g + 1 : grid.ColCount()); ++c)
            place += grid.IsMarked({c, r}) ? 1 : 0;
    return place;
}

QString FirstField(const QString& text) {
    // LLupaXY shows only the part of DotsText's result before its first tab.
    return GetField(text, 1, u'\t', true);
}

} // namespace

void TFMain::ClearPreview() {
    Canvas& canvas = PreIm->Canvas();
    canvas.Brush = {clWhite, TBrushStyle::bsSolid};
    canvas.FillRect({0, 0, PreIm->width(), PreIm->height()});
}

// The printable area's offset and size are in printer dots. If any edge fails to convert, no frame
// is drawn. The brush is still left clear.
void TFMain::DrawPrintableFrame() {
    Canvas& canvas = PreIm->Canvas();
    const int offsetX = PInfo.PageOffsetX(), offsetY = PInfo.PageOffsetY();
    const auto left = DotsToPreview(offsetX), top = DotsToPreview(offsetY);
    const auto right = DotsToPreview(offsetX + PInfo.PageWidth());
    const auto bottom = DotsToPreview(offsetY + PInfo.PageHeight());
    canvas.Brush.Style = TBrushStyle::bsClear;
    if (!left || !top || !right || !bottom) return;
    canvas.Pen = {clRed, TPenStyle::psDot};
    canvas.Rectangle({*left, *top, *right, *bottom});
}

void TFMain::DrawMarkers(Canvas& canvas, const TRect& Source, const TRect& Target) {
    canvas.Pen = {clRed, TPenStyle::psSolid};
    canvas.Brush = {clYellow, TBrushStyle::bsSolid};
    // Markers hold picture coordinates. Each one is mapped from Source into Target, and any that
    // cannot be mapped is skipped.
    for (const MarkerPoint& marker : State.Markers) {
        const auto x = MapCoordinate(Target.Left, Target.Width(), marker.x, Source.Left, Source.Width());
        const auto y = MapCoordinate(Target.Top, Target.Height(), marker.y, Source.Top, Source.Height());
        if (x && y) canvas.Ellipse({*x - 2, *y - 2, *x + 3, *y + 3});
    }
}

// Returns false when there is no drawing, when Target is empty, or when the render comes back
// empty. Callers then copy from the bitmap instead.
bool TFMain::CopyFromDrawing(Canvas& canvas, const TRect& Target, const TRect& Source, const QSize& pixels) {
    if (!State.DrawingView || Target.Width() <= 0 || Target.Height() <= 0) return false;
    Bitmap drawn;
    drawn.Assign(State.DrawingView->Render(QRect(Source.Left, Source.Top, Source.Width(), Source.Height()), pixels,
                                           ScreenTimeLimit));
    if (drawn.Empty()) return false;
    // Dots fewer than the target's pixels show as the blocks they print as.
    const bool reduces = pixels.width() > Target.Width() || pixels.height() > Target.Height();
    canvas.CopyRect(Target, drawn, {0, 0, drawn.Width(), drawn.Height()},
                    reduces ? TScaleMode::smSmooth : TScaleMode::smNearest);
    return true;
}

// i and j are the zero-based column and row, as callers post GSel->Col() - 1 and GSel->Row() - 1.
// A grid of only its heading row, or a failed SheetRects, leaves just the printable frame.
void TFMain::ShowSheet(std::int32_t i, std::int32_t j) {
    if (!DrawsPreviews) return;
    ClearPreview();
    Canvas& canvas = PreIm->Canvas();
    TRect source, target;
    if (GSel->RowCount() > 1 && SheetRects(i, j, source, target, true)) {
        const qreal ratio = PreIm->Picture().devicePixelRatio();
        // Device pixels are rounded up, e.g. a width of 210 at ratio 1.5 gives 315.
        const QSize shown(static_cast<int>(std::ceil(target.Width() * ratio)),
                          static_cast<int>(std::ceil(target.Height() * ratio)));
        if (!CopyFromDrawing(canvas, target, source, shown))
            canvas.CopyRect(target, *State.PictureBitmap, source, TScaleMode::smSmooth);
        if (CBMarks->isChecked())
            if (const std::optional<SheetMarks> marks = MarksOf(i, j, PlaceInPrint(*GSel, i + 1, j + 1), true))
                marks->Draw(canvas);
        // Markers are drawn after the picture and marks so they stay visible; the frame and the
        // name follow on top.
        DrawMarkers(canvas, source, target);
        DrawPrintableFrame();
        const QString position = SheetName(GSel->Col(), GSel->Row());
        canvas.Font = TFont{};
        canvas.Brush.Style = TBrushStyle::bsClear;
        canvas.TextOut(PreIm->width() - canvas.TextWidth(position) - 3,
                       PreIm->height() - canvas.TextHeight(position) - 1, position);
    } else {
        DrawPrintableFrame();
    }
    PreIm->update();
    // The arguments -1, -1 keep the magnifier's origin, so it redraws its current window over the
    // newly shown sheet.
    PostMessage(this, WM_LUPAUPDATE, -1, -1);
}

void TFMain::LupaUpdate(std::int32_t wParam, std::int32_t lParam) {
    if (!DrawsPreviews) return;
    Canvas& canvas = ILupa->Canvas();
    // The square is filled and shown first, so every early return below leaves a plain square.
    canvas.Brush = {G->HotColor, TBrushStyle::bsSolid};
    canvas.FillRect({0, 0, LupaSize, LupaSize});
    ILupa->update();
    if (State.PictureWidth() < 2) return;
    // A negative argument keeps the stored origin, which is in printer dots.
    if (wParam >= 0) State.LupaOriginX = wParam;
    if (lParam >= 0) State.LupaOriginY = lParam;
    LLupaXY->SetText(FirstField(DotsText(State.LupaOriginX, 1)) + u':' + FirstField(DotsText(State.LupaOriginY, 0)));

    const SheetInputs in = ReadSheetInputs();
    if (in.PWd == 0 || in.PHd == 0) return;
    // Picture pixels per unit of in.PWd and in.PHd; the zero test above keeps the division
    // defined.
    const long double rx = static_cast<long double>(State.PictureWidth()) / in.PWd;
    const long double ry = static_cast<long double>(State.PictureHeight()) / in.PHd;
    const int cmX = ReadTableInt(13, 1), cmY = ReadTableInt(14, 1);
    // cmX and cmY are picture pixels, so the span is the same distance in dots. E.g. rx 0.5 and
    // cmX 20 give a span of 40.
    const auto spanX = rx == 0 ? std::nullopt : TryRoundInt(static_cast<double>(cmX / rx));
    const auto spanY = ry == 0 ? std::nullopt : TryRoundInt(static_cast<double>(cmY / ry));
    // The sheet's start within the print, plus the origin, less the left margin, is converted to
    // picture pixels.
    const auto picX =
        TryRoundInt(static_cast<double>((in.StepX() * (GSel->Col() - 1LL) + State.LupaOriginX - in.ML) * rx));
    const auto picY =
        TryRoundInt(static_cast<double>((in.StepY() * (GSel->Row() - 1LL) + State.LupaOriginY - in.MT) * ry));
    if (!spanX || !spanY || !picX || !picY) return;
    // Stored only when all four values round; ILupaMouseMove and ILupaDblClick use these spans and
    // offsets.
    State.LupaSpanX = *spanX;
    State.LupaSpanY = *spanY;
    State.LupaPicX = *picX;
    State.LupaPicY = *picY;

    const TRect source{*picX, *picY,
                       static_cast<int>(std::min<std::int64_t>(*picX + static_cast<std::int64_t>(cmX), INT32_MAX)),
                       static_cast<int>(std::min<std::int64_t>(*picY + static_cast<std::int64_t>(cmY), INT32_MAX))};
    const TRect target{0, 0, LupaSize, LupaSize};
    // Where the window lies beyond the picture the magnifier shows the paper.
    canvas.Brush = {clWhite, TBrushStyle::bsSolid};
    canvas.FillRect(target);
    // A drawing shows the centimetre at the printer's own dots.
    if (!CopyFromDrawing(canvas, target, source, QSize(std::max(1, *spanX), std::max(1, *spanY))))
        canvas.CopyRect(target, *State.PictureBitmap, source, TScaleMode::smNearest);
    DrawMarkers(canvas, source, target);
    const QString label = QStringLiteral("M") + QString::number(State.CurrentMarker + 1);
    canvas.Font = TFont{};
    canvas.Brush.Style = TBrushStyle::bsClear;
    // The label names the marker that a double click sets, numbered from 1.
    canvas.TextOut(LupaSize - canvas.TextWidth(label) - 3, LupaSize - canvas.TextHeight(label) - 1, label);
}

void TFMain::PreImMouseMove(Qt::MouseButtons Shift, int X, int Y) {
    const int width = PreIm->width(), height = PreIm->height();
    // Positions on the right or bottom edge itself are still accepted.
    if (X < 0 || X > width || Y < 0 || Y > height) return;
    std::int32_t x = 0, y = 0;
    if (__builtin_mul_overflow(ReadTableInt(1, 3), X, &x) || __builtin_mul_overflow(ReadTableInt(2, 3), Y, &y)) return;
    // Scales the preview position to the table's extent, e.g. 4960 * 105 / 210 = 2480.
    const auto pointX = TryRoundInt(static_cast<double>(static_cast<long double>(x) / width));
    const auto pointY = TryRoundInt(static_cast<double>(static_cast<long double>(y) / height));
    if (!pointX || !pointY) return;
    // Through whole millimetres: the point snaps to a one-millimetre raster.
    State.PreviewPointX = PInfo.MMToDotsX(PInfo.DotsToMMX(*pointX));
    State.PreviewPointY = PInfo.MMToDotsY(PInfo.DotsToMMY(*pointY));
    // Dragging with the left button moves the magnifier continuously, just as a double click does.
    if (Shift & Qt::LeftButton) PreImDblClick();
}

void TFMain::PreImDblClick() {
    PostMessage(this, WM_LUPAUPDATE, State.PreviewPointX, State.PreviewPointY);
}

void TFMain::ILupaMouseMove(Qt::MouseButtons Shift, int X, int Y) {
    if (State.PictureWidth() < 2 || X < 0 || X > LupaSize || Y < 0 || Y > LupaSize) return;
    // Kept for ILupaDblClick, which places the marker at this position.
    State.LupaMouseX = X;
    State.LupaMouseY = Y;
    // The mouse offset is scaled to printer dots by the span from LupaUpdate, then added to the
    // origin for display.
    const auto offsetX = TryRoundInt(static_cast<double>(static_cast<long double>(X) * State.LupaSpanX / LupaSize));
    const auto offsetY = TryRoundInt(static_cast<double>(static_cast<long double>(Y) * State.LupaSpanY / LupaSize));
    if (offsetX && offsetY)
        LLupaXY->SetText(FirstField(DotsText(*offsetX + State.LupaOriginX, 1)) + u':' +
                         FirstField(DotsText(*offsetY + State.LupaOriginY, 0)));
    // A null sender places the current marker without switching to the other one, so dragging
    // moves a single marker.
    if (Shift & Qt::LeftButton) ILupaDblClick(nullptr);
}

void TFMain::ILupaDblClick(QObject* Sender) {
    MarkerPoint& marker = State.Markers[State.CurrentMarker];
    // The mouse position is scaled to picture pixels within the magnifier's window, then offset by
    // LupaPicX and LupaPicY. If any step overflows, the marker is left where it was.
    const auto x =
        TryRoundInt(static_cast<double>(static_cast<long double>(ReadTableInt(13, 1)) * State.LupaMouseX / LupaSize));
    const auto y =
        TryRoundInt(static_cast<double>(static_cast<long double>(ReadTableInt(14, 1)) * State.LupaMouseY / LupaSize));
    std::int32_t markerX = 0, markerY = 0;
    if (x && y && !__builtin_add_overflow(*x, State.LupaPicX, &markerX) &&
        !__builtin_add_overflow(*y, State.LupaPicY, &markerY))
        marker = {markerX, markerY};
    // Only a real double click passes a sender. It toggles CurrentMarker between 0 and 1, so the
    // next click sets the other marker.
    if (Sender) State.CurrentMarker = 1 - State.CurrentMarker;
    // The preview redraws the markers, and ShowSheet in turn refreshes the magnifier.
    PostMessage(this, WM_SHOWSHEET, GSel->Col() - 1, GSel->Row() - 1);
    UpdateMarkerDistance();
}

void TFMain::ILupaMouseDown(Qt::MouseButton Button) {
    if (Button != Qt::RightButton) return;
    // Right click only switches which marker is set next; the redraw updates the magnifier's
    // marker label.
    State.CurrentMarker = 1 - State.CurrentMarker;
    PostMessage(this, WM_LUPAUPDATE, -1, -1);
}
