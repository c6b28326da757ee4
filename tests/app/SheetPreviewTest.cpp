/*
 * Checks what the preview and the magnifier draw for a sheet, and how mouse input moves the
 * magnifier and places markers. The fixture swaps RecordingCanvas objects into PreIm and ILupa and
 * reads back their recorded operations by kind. Drawing happens only when the posted WM_SHOWSHEET
 * and WM_LUPAUPDATE messages run from the queue, so the checks follow RunQueue. The poster is 1000
 * x 800 pixels at 10 dots per pixel, split into sheets of at most 476 by 682 pixels.
 */
#include "MainWindowFixture.h"

#include <QCheckBox>
#include <QLabel>

namespace {

using Op = RecordingCanvas::OpKind;

class SheetPreview : public MainWindowTest {
protected:
    // A 1000 x 800 picture at 10 dots per pixel (3 x 2 sheets), with canvases that record what is drawn.
    void StartWithPoster() {
        StartWithPicture(1000, 800);
        Type(3, 1, "10000");
        // The canvases match the sizes of the preview image and the magnifier. The unique pointers
        // move into the widgets, and the raw pointers are kept for reading the record.
        auto preview = std::make_unique<RecordingCanvas>(210, 297);
        auto magnifier = std::make_unique<RecordingCanvas>(118, 118);
        Preview = preview.get();
        Magnifier = magnifier.get();
        Window->PreIm->UseCanvas(std::move(preview));
        Window->ILupa->UseCanvas(std::move(magnifier));
    }

    // Clears the preview's record first, so that only this sheet's drawing is checked. The sheet
    // is drawn only once the queue runs.
    void Show(int i, int j) {
        Preview->Clear();
        PostMessage(Window.get(), WM_SHOWSHEET, i, j);
        RunQueue();
    }

    RecordingCanvas* Preview = nullptr;
    RecordingCanvas* Magnifier = nullptr;
};

// Sheet (1,0) covers pixels 476 to 952 across. The paper is filled white over the whole 210 x 297
// canvas before that share is copied into the printable area, 4..206 by 4..293.
TEST_F(SheetPreview, AnInnerSheetShowsItsShareTheFrameAndItsPosition) {
    StartWithPoster();
    Show(1, 0);
    const auto fills = Preview->OpsOf(Op::FillRect);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].Rect, (TRect{0, 0, 210, 297}));
    EXPECT_EQ(fills[0].Brush.Color, clWhite);

    const auto copies = Preview->OpsOf(Op::CopyRect);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].Source, (TRect{476, 0, 952, 682}));
    EXPECT_EQ(copies[0].Rect, (TRect{4, 4, 206, 293}));
    EXPECT_EQ(copies[0].Mode, TScaleMode::smSmooth);

    const auto frames = Preview->OpsOf(Op::Rectangle);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Rect, (TRect{4, 4, 206, 293}));
    EXPECT_EQ(frames[0].Pen, (TPen{clRed, TPenStyle::psDot}));
    EXPECT_EQ(frames[0].Brush.Style, TBrushStyle::bsClear);

    // The position names the grid's current cell, at the bottom-right corner.
    const auto texts = Preview->OpsOf(Op::TextOut);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, "H01:V01");
    // "H01:V01" has 7 characters, so X = 210 - 42 - 3 = 165 and Y = 297 - 13 = 284.
    EXPECT_EQ(texts[0].X, 210 - 7 * 6 - 3);
    EXPECT_EQ(texts[0].Y, 297 - 12 - 1);
    EXPECT_EQ(texts[0].Brush.Style, TBrushStyle::bsClear);
    EXPECT_EQ(Window->Last(WM_LUPAUPDATE), (HandledMessage{WM_LUPAUPDATE, -1, -1}));
}

// An overlap equal to the printable width leaves no sheets. Nothing is copied or labelled, and
// only the frame is drawn.
TEST_F(SheetPreview, WithoutSheetsOnlyThePaperAndItsFrameAreDrawn) {
    StartWithPoster();
    Type(3, 5, "4760"); // zero step: no sheets
    Preview->Clear();
    Show(0, 0);
    EXPECT_TRUE(Preview->OpsOf(Op::CopyRect).empty());
    EXPECT_TRUE(Preview->OpsOf(Op::TextOut).empty());
    EXPECT_EQ(Preview->OpsOf(Op::Rectangle).size(), 1u);
}

// Markers map from picture pixels into the target at the sheet's scale. The marker at (500,100)
// lands at x = 4 + 24 * 202 / 476 = 14.2 and y = 4 + 100 * 289 / 682 = 46.4, drawn as 12..17 by
// 44..49. The marker at (0,0) gives x = 4 - 202 = -198, so it is drawn at -200..-195.
TEST_F(SheetPreview, MarkersMapIntoTheTargetAlsoWhenTheyLieOutside) {
    StartWithPoster();
    Window->State.Markers = {MarkerPoint{500, 100}, MarkerPoint{0, 0}};
    Show(1, 0);
    const auto markers = Preview->OpsOf(Op::Ellipse);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].Rect, (TRect{12, 44, 17, 49}));
    EXPECT_EQ(markers[1].Rect, (TRect{-200, 2, -195, 7})); // left of this sheet's share
    EXPECT_EQ(markers[0].Pen.Color, clRed);
    EXPECT_EQ(markers[0].Brush, (TBrush{clYellow, TBrushStyle::bsSolid}));

    RecordingCanvas canvas;
    Window->DrawMarkers(canvas, {10, 10, 10, 20}, {0, 0, 50, 50}); // a source without width
    EXPECT_TRUE(canvas.OpsOf(Op::Ellipse).empty());
}

// The mouse at 105 of 210 is 2480 of 4960 dots across, which at 600 per inch is 4.13 inches, or
// 10.50 cm. The magnifier then starts at (2480 - 100) / 10 = 238 picture pixels across and (3495 -
// 100) / 10 = 339.5, rounded to 340, down. It spans 24 pixels, scaled to 118 with nearest-pixel
// sampling and no position labels.
TEST_F(SheetPreview, ADoubleClickInThePreviewMovesTheMagnifierToTheMillimetre) {
    StartWithPoster();
    Window->PreImMouseMove(Qt::NoButton, 105, 148);
    EXPECT_EQ(Window->State.PreviewPointX, 2480);
    EXPECT_EQ(Window->State.PreviewPointY, 3495);
    Magnifier->Clear();
    Window->PreImDblClick();
    RunQueue();
    EXPECT_EQ(Window->LLupaXY->text(), "10.50:14.80");
    EXPECT_EQ(Window->State.LupaSpanX, 240); // one centimetre: 24 picture pixels, 240 dots
    EXPECT_EQ(Window->State.LupaSpanY, 240);
    EXPECT_EQ(Window->State.LupaPicX, 238);
    EXPECT_EQ(Window->State.LupaPicY, 340);
    const auto copies = Magnifier->OpsOf(Op::CopyRect);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].Source, (TRect{238, 340, 262, 364}));
    EXPECT_EQ(copies[0].Rect, (TRect{0, 0, 118, 118}));
    EXPECT_EQ(copies[0].Mode, TScaleMode::smNearest);
    EXPECT_EQ(Magnifier->Texts().filter("H0"), QStringList{});

    // Dragging with the left button held moves the magnifier as the mouse goes.
    Window->PreImMouseMove(Qt::LeftButton, 0, 0);
    RunQueue();
    EXPECT_EQ(Window->LLupaXY->text(), "0.00:0.00");
}

// A right click in the magnifier moves CurrentMarker from 0 to 1 and labels it "M2" without moving
// any marker. A left click does not switch.
TEST_F(SheetPreview, ARightClickSwitchesTheMarkerAndNothingElse) {
    StartWithPoster();
    const auto markers = Window->State.Markers;
    Magnifier->Clear();
    Window->ILupaMouseDown(Qt::RightButton);
    RunQueue();
    EXPECT_EQ(Window->State.CurrentMarker, 1);
    EXPECT_EQ(Magnifier->Texts(), QStringList{"M2"});
    EXPECT_EQ(Window->State.Markers[0].x, markers[0].x);
    Window->ILupaMouseDown(Qt::LeftButton);
    EXPECT_EQ(Window->State.CurrentMarker, 1);
}

// The magnifier shows 24 picture pixels on 118, so its point (59,59) is 12 pixels in: 238 + 12 =
// 250 and 340 + 12 = 352.
TEST_F(SheetPreview, ADoubleClickInTheMagnifierPlacesTheMarkerAndSwitches) {
    StartWithPoster();
    Window->PreImMouseMove(Qt::NoButton, 105, 148);
    Window->PreImDblClick();
    RunQueue();
    Window->ILupaMouseMove(Qt::NoButton, 59, 59);
    Window->ILupaDblClick(Window->ILupa);
    EXPECT_EQ(Window->State.Markers[0].x, 250);
    EXPECT_EQ(Window->State.Markers[0].y, 352);
    EXPECT_EQ(Window->State.CurrentMarker, 1);
    // 250 x 352 pixels from M2 at the corner, at 10 dots per pixel and 600 dots per inch.
    EXPECT_EQ(Window->O->GetCell(1, 13), "18.28");
    RunQueue();
    EXPECT_EQ(Window->Last(WM_SHOWSHEET), (HandledMessage{WM_SHOWSHEET, 0, 0}));

    // A drag moves the current marker and keeps it current.
    Window->ILupaMouseMove(Qt::LeftButton, 0, 0);
    // The drag to (0,0) puts marker 1 at the magnifier's top-left corner, 238, 340.
    EXPECT_EQ(Window->State.Markers[1].x, 238);
    EXPECT_EQ(Window->State.Markers[1].y, 340);
    EXPECT_EQ(Window->State.CurrentMarker, 1);
}

// With the switch on the preview shows the sheet's marks as the page will carry them; the magnifier never does.
TEST_F(SheetPreview, TheMarksShowInThePreviewAndNotInTheMagnifier) {
    StartWithPoster();
    for (int row : {5, 6, 7, 8, 9, 10})
        Type(3, row, "236");
    // Counts the drawing of marks: each polygon, and each fill in either of the two mark colours.
    auto marks = [](const RecordingCanvas& canvas) {
        int count = 0;
        for (const auto& op : canvas.Ops)
            count += op.Kind == Op::Polygon || (op.Kind == Op::FillRect && (op.Brush.Color == SheetMarks::MarkColor ||
                                                                            op.Brush.Color == SheetMarks::HatchColor));
        return count;
    };
    Show(1, 0);
    EXPECT_EQ(marks(*Preview), 0);
    EXPECT_FALSE(Preview->Texts().contains("H03:V01"));

    // With CBMarks checked, the preview draws the marks and the labels of the sheets beside and
    // below sheet (1,0). The magnifier's record is cleared to see what it draws on the same show.
    Window->CBMarks->setChecked(true);
    Magnifier->Clear();
    Show(1, 0);
    EXPECT_GT(marks(*Preview), 0);
    for (const char* neighbour : {"H01:V01", "H03:V01", "H02:V02"})
        EXPECT_TRUE(Preview->Texts().contains(neighbour)) << neighbour;
    ASSERT_FALSE(Magnifier->Ops.empty());
    EXPECT_EQ(marks(*Magnifier), 0);
    EXPECT_EQ(Magnifier->Texts().filter("H0"), QStringList{});
}

} // namespace
