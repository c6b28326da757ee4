#pragma once

#include "Canvas.h"

#include <QString>
#include <array>

// The assembly marks of one sheet, in the units of the canvas they are drawn on (printer dots on a page, pixels in
// the preview). A sheet that has a neighbour at its left (top) is cut along its picture's left (top) edge and laid
// over that neighbour's right (bottom) overlap strip: so each sheet's own right and bottom overlap strips are the
// glue strips, hidden under the next sheets, and the picture of every overlap shows once, from the sheet that lies
// on top. Marks go only where the finished poster shows nothing of this sheet: the margins and the glue strips.
struct SheetMarks {
    enum Side { Left, Top, Right, Bottom };

    TRect Page;   // the printable area
    TRect Target; // where the sheet's picture lands
    int OverlapX = 0, OverlapY = 0;
    int LineWidth = 1;                 // trim lines and the glue strip's hatching
    int HatchStep = 8;                 // from one hatch bar to the next
    int FontHeight = 8;                // of the labels
    QString Name;                      // "H03:V02"
    QString Place;                     // "3 / 18 · 120 × 80 cm"
    std::array<QString, 4> Neighbours; // by Side; empty where the sheet has none

    // The part of the sheet that the finished poster shows.
    TRect OwnPart() const;
    // Whether every side that meets a neighbour has room for its marks (a margin, or a glue strip).
    bool HasRoom() const;
    void Draw(Canvas& canvas) const;

    static constexpr TColor MarkColor = 0x808080;  // grey
    static constexpr TColor HatchColor = 0xC8C8C8; // light grey

private:
    bool Meets(Side side) const { return !Neighbours[side].isEmpty(); }
    int GlueRight() const;
    int GlueBottom() const;
    // The room beside the own part on one side, clear of the trim line; may be empty.
    TRect Band(Side side) const;
    void DrawTrimLines(Canvas& canvas) const;
    void DrawGlueStrips(Canvas& canvas) const;
    void DrawLabels(Canvas& canvas) const;
    // width: the text's, as the canvas measured it.
    void DrawLabel(Canvas& canvas, int x, int y, int width, const QString& text) const;
    void DrawArrow(Canvas& canvas, Side side, int x, int y) const;
};
