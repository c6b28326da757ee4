#pragma once

// Markup texts: plain texts with inline tags "{$...}" for font, colour, style, alignment, tabs and links, a "|"
// that breaks the line, and (in grid cells) a leading "{$C ...}" tag with the cell's background and frame.

#include "Canvas.h"

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

enum TZtHorzAlign : std::uint8_t { zthaLeft, zthaCenter, zthaRight, zthaWidth };
enum TZtVertAlign : std::uint8_t { ztvaTop, ztvaCenter, ztvaBottom, ztvaHeight };

// Background, frame and margins of one drawn rectangle.
struct RenderParams {
    TColor BackColor = clNone;        // clNone: no fill
    TColor StripColor = clWindowText; // clNone: no strips, and the border widths take no room
    int BorderLeft = 0;
    int BorderTop = 0;
    int BorderRight = 0;
    int BorderBottom = 0;
    int MarginLeft = 0;
    int MarginTop = 0;
    int MarginRight = 0;
    int MarginBottom = 0;
    int ShiftX = 0; // added to the position of every piece of text
    int ShiftY = 0;

    bool operator==(const RenderParams&) const = default;
};

// What a font tag leaves in force: the height a row claims for the font, and how far below the row's top its
// text sits (non-zero for subscript only).
struct FontTagResult {
    int LineHeight = 0;
    int DropOffset = 0;

    bool operator==(const FontTagResult&) const = default;
};

// The font state that an open font tag will restore.
struct TSFont {
    TBrush Brush;
    TFont Font;
    int LineHeight = 0;
    int DropOffset = 0;
};

// The area one row of a link covers, with the link's text.
struct TZtLinkEx {
    TRect Rect;
    QString Link;

    bool operator==(const TZtLinkEx&) const = default;
};

// Raised by StringToColor for a text that is neither a colour name nor a number.
class InvalidColor : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

void InitRenderParams(RenderParams& params);

// A colour name of the colour table (any letter case), or a number such as "$0000FF".
TColor StringToColor(const QString& text);

// Applies the argument of a font tag (the body after its F) to font and brush.
FontTagResult ApplyFontTag(TFont& font, TBrush& brush, const QString& argument);

// Reads a leading "{$C ...}" tag of a cell text into params (defaults when there is none); returns the text to draw.
QString SplitCellParams(const QString& text, RenderParams& params);

// Lays out and draws a markup text into rect. font: copied into the canvas first, or nullptr to use the canvas
// font as it is. params: nullptr for the defaults. links: receives one entry per row a link covers. linkColor:
// clNone keeps links in the font in force, any other colour draws them underlined in it.
void DrawMarkupText(Canvas& canvas, const TRect& rect, const QString& text, const TFont* font, TZtHorzAlign horzAlign,
                    TZtVertAlign vertAlign, bool wordWrap, const RenderParams* params = nullptr,
                    std::vector<TZtLinkEx>* links = nullptr, TColor linkColor = clNone);
