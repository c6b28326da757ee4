/*
 * Parameters come from the front of the input and the rest is the cell text, so the drawing runs
 * with empty, inverted or offset rectangles, negative font sizes and every alignment; the recorded
 * texts are then checked.
 */
#include "FuzzSupport.h"
#include "RecordingCanvas.h"
#include "ZtGLib.h"

// A cell text through SplitCellParams, then drawn with parameters taken from the input's first bytes.
void FuzzMarkup(FuzzInput input) {
    FuzzReader reader(input);
    const int left = static_cast<int>(reader.Int(-20, 200)), top = static_cast<int>(reader.Int(-20, 200));
    // The width and height may be negative, down to -10, so inverted rectangles reach the drawing.
    const TRect rect{left, top, left + static_cast<int>(reader.Int(-10, 400)),
                     top + static_cast<int>(reader.Int(-10, 400))};
    const TFont font{"Arial", static_cast<int>(reader.Int(-40, 40)), 0, clBlack};
    const auto horzAlign = static_cast<TZtHorzAlign>(reader.Int(zthaLeft, zthaWidth));
    const auto vertAlign = static_cast<TZtVertAlign>(reader.Int(ztvaTop, ztvaHeight));
    const bool wordWrap = reader.Bool();
    const TColor linkColor = reader.Bool() ? clNone : clBlue;
    const int marginLeft = static_cast<int>(reader.Int(-8, 8)), marginBottom = static_cast<int>(reader.Int(-8, 8));
    // Read last: RestText takes every remaining byte.
    const QString cell = reader.RestText();

    RenderParams params;
    const QString text = SplitCellParams(cell, params);
    FuzzCheck(cell.endsWith(text), "the text of a cell is a tail of the cell text");
    // The margins are set after the split, so they replace any margins that the cell's own
    // parameters set.
    params.MarginLeft = marginLeft;
    params.MarginBottom = marginBottom;

    RecordingCanvas canvas;
    std::vector<TZtLinkEx> links;
    DrawMarkupText(canvas, rect, text, &font, horzAlign, vertAlign, wordWrap, &params, &links, linkColor);
    for (const QString& drawn : canvas.Texts())
        FuzzCheck(!drawn.contains(QStringLiteral("{$")) && !drawn.contains(u'\r') && !drawn.contains(u'\t'),
                  "no tag, carriage return or tab is drawn");
}
