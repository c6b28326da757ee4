/*
 * Works out and draws one sheet's assembly marks. OwnPart takes the right and bottom glue strips
 * off Target, and Band finds the free room beside that part inside Page. DrawLabels places text
 * boxes in those bands so that none overlaps another. Draw paints hatch bars on the glue strips
 * first, then the left and top trim lines, then the labels, so labels lie over everything else.
 * HasRoom uses the same margin tests as DrawTrimLines.
 */
#include "SheetMarks.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr TColor LabelColor = 0x404040;

// Edges count as inside: a box that exactly fills the outer rectangle passes.
bool Inside(const TRect& inner, const TRect& outer) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// Half-open rectangles: boxes that only touch along an edge do not overlap, so labels may sit
// flush against each other.
bool Overlaps(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

} // namespace

// Zero without a right neighbour or positive overlap; otherwise clamped to the picture's width,
// e.g. OverlapX 50 on a 30 wide Target gives 30, and a Target of negative width gives 0.
int SheetMarks::GlueRight() const {
    return Meets(Right) && OverlapX > 0 ? std::clamp(OverlapX, 0, std::max(0, Target.Width())) : 0;
}

int SheetMarks::GlueBottom() const {
    return Meets(Bottom) && OverlapY > 0 ? std::clamp(OverlapY, 0, std::max(0, Target.Height())) : 0;
}

TRect SheetMarks::OwnPart() const {
    return {Target.Left, Target.Top, Target.Right - GlueRight(), Target.Bottom - GlueBottom()};
}

// Left and top need a margin of LineWidth outside Target for the trim line; right and bottom are
// satisfied by either a glue strip or such a margin.
bool SheetMarks::HasRoom() const {
    const bool left = !Meets(Left) || Target.Left - LineWidth >= Page.Left;
    const bool top = !Meets(Top) || Target.Top - LineWidth >= Page.Top;
    const bool right = !Meets(Right) || GlueRight() > 0 || Page.Right - Target.Right >= LineWidth;
    const bool bottom = !Meets(Bottom) || GlueBottom() > 0 || Page.Bottom - Target.Bottom >= LineWidth;
    return left && top && right && bottom;
}

// gap is, e.g., max(3, 40 / 4) = 10. Left and top bands stop before the trim line and the gap.
// Right and bottom bands start just past the own part, so they also cover the glue strip. Rows and
// columns are clipped to Page. An inverted band holds no box of positive width, because Inside
// then fails.
TRect SheetMarks::Band(Side side) const {
    const TRect own = OwnPart();
    const int gap = std::max(LineWidth, FontHeight / 4);
    const int top = std::max(own.Top, Page.Top), bottom = std::min(own.Bottom, Page.Bottom);
    const int left = std::max(own.Left, Page.Left), right = std::min(own.Right, Page.Right);
    switch (side) {
    case Left:
        return {Page.Left, top, own.Left - (Meets(Left) ? LineWidth : 0) - gap, bottom};
    case Top:
        return {left, Page.Top, right, own.Top - (Meets(Top) ? LineWidth : 0) - gap};
    case Right:
        return {own.Right + gap, top, Page.Right, bottom};
    case Bottom:
        return {left, own.Bottom + gap, right, Page.Bottom};
    }
    return {};
}

// Labels come last so that their white boxes cover bars and lines beneath them.
void SheetMarks::Draw(Canvas& canvas) const {
    DrawGlueStrips(canvas);
    DrawTrimLines(canvas);
    DrawLabels(canvas);
}

void SheetMarks::DrawTrimLines(Canvas& canvas) const {
    // Across the whole printable area, so that a ruler can follow them; a side without margin gets none.
    canvas.Brush = {MarkColor, TBrushStyle::bsSolid};
    // The line lies just outside Target's edge, so the cut along that edge keeps all of the
    // picture.
    if (Meets(Left) && Target.Left - LineWidth >= Page.Left)
        canvas.FillRect({Target.Left - LineWidth, Page.Top, Target.Left, Page.Bottom});
    if (Meets(Top) && Target.Top - LineWidth >= Page.Top)
        canvas.FillRect({Page.Left, Target.Top - LineWidth, Page.Right, Target.Top});
}

void SheetMarks::DrawGlueStrips(Canvas& canvas) const {
    // Bars across the strips, so that the picture under them stays visible for laying the next sheet.
    canvas.Brush = {HatchColor, TBrushStyle::bsSolid};
    const TRect own = OwnPart();
    // The right strip runs the full height, while the bottom strip stops at own.Right, so the
    // corner is hatched only once.
    const TRect right{own.Right, Target.Top, Target.Right, Target.Bottom};
    const TRect bottom{Target.Left, own.Bottom, own.Right, Target.Bottom};
    // A step of at least twice LineWidth leaves gaps at least as wide as the bars.
    const int step = std::max(HatchStep, 2 * LineWidth);
    std::vector<TRect> bars;
    if (right.Width() > 0)
        for (int y = right.Top + step / 2; y < right.Bottom; y += step)
            bars.push_back({right.Left, y, right.Right, std::min(y + LineWidth, right.Bottom)});
    if (bottom.Height() > 0)
        for (int x = bottom.Left + step / 2; x < bottom.Right; x += step)
            bars.push_back({x, bottom.Top, std::min(x + LineWidth, bottom.Right), bottom.Bottom});
    canvas.FillRects(bars);
}

void SheetMarks::DrawLabels(Canvas& canvas) const {
    canvas.Font = TFont{QStringLiteral("MS Sans Serif"), -FontHeight, 0, LabelColor};
    canvas.Pen = {MarkColor, TPenStyle::psSolid};
    // The arrow is a FontHeight square, e.g. FontHeight 12 gives pad 4.
    const int arrow = FontHeight, pad = std::max(1, FontHeight / 3);
    std::vector<TRect> taken;
    // The first slot that holds the label clear of the others: a side's room and a place along it, from its start
    // (0) to its end (4).
    auto place = [&](int width, std::initializer_list<std::pair<Side, int>> choices) -> std::optional<TPoint> {
        for (const auto& [side, along] : choices) {
            const TRect band = Band(side);
            // A band 100 wide with a 40 wide box at along 2 gives x = Left + 30, which centres the
            // box. The box is also centred across the band.
            const int x = band.Left + (band.Width() - width) * along / 4;
            const int y = band.Top + (band.Height() - FontHeight) / 2;
            const TRect box{x, y, x + width, y + FontHeight};
            if (!Inside(box, band) ||
                std::any_of(taken.begin(), taken.end(), [&](const TRect& t) { return Overlaps(t, box); }))
                continue;
            // Recorded so that later labels avoid it; the loops below give Top, Bottom, Left and
            // Right neighbours, then the own name, first claim.
            taken.push_back(box);
            return TPoint{x, y};
        }
        return std::nullopt;
    };
    // Each neighbour's name on its side, or in a margin at that side's end, with an arrow that points to it.
    const std::array<std::initializer_list<std::pair<Side, int>>, 4> neighbourChoices{{
        {{Left, 2}, {Top, 0}, {Bottom, 0}},
        {{Top, 2}},
        {{Right, 2}, {Top, 4}, {Bottom, 4}},
        {{Bottom, 2}},
    }};
    for (Side side : {Top, Bottom, Left, Right}) {
        if (!Meets(side)) continue;
        const int width = canvas.TextWidth(Neighbours[side]);
        const std::optional<TPoint> at = place(arrow + pad + width, neighbourChoices[side]);
        if (!at) continue;
        // On the right the text comes first and the arrow after it, pointing outward. With at.X
        // 100, width 50 and pad 4, the arrow is at 154. Other sides put the arrow at 100 and the
        // text at 100 + arrow + pad.
        const bool arrowLast = side == Right;
        DrawArrow(canvas, side, arrowLast ? at->X + width + pad : at->X, at->Y);
        DrawLabel(canvas, arrowLast ? at->X : at->X + arrow + pad, at->Y, width, Neighbours[side]);
    }
    // The sheet's own name with its place, or its name alone where that is too long.
    for (const QString& text : {Name + QStringLiteral("  ") + Place, Name}) {
        const int width = canvas.TextWidth(text);
        const std::optional<TPoint> at =
            place(width, {{Bottom, 0}, {Top, 0}, {Bottom, 1}, {Top, 1}, {Bottom, 3}, {Top, 3}, {Left, 2}, {Right, 2}});
        if (at) {
            DrawLabel(canvas, at->X, at->Y, width, text);
            return;
        }
    }
}

void SheetMarks::DrawLabel(Canvas& canvas, int x, int y, int width, const QString& text) const {
    // The text is limited to the box of its measured width and the font height.
    canvas.Brush = {clWhite, TBrushStyle::bsSolid};
    canvas.TextRect({x, y, x + width, y + FontHeight}, x, y, text);
}

// The triangle fills an s by s square at (x, y), with its tip at the middle of the edge that faces
// the given side.
void SheetMarks::DrawArrow(Canvas& canvas, Side side, int x, int y) const {
    const int s = FontHeight, h = s / 2;
    canvas.Brush = {MarkColor, TBrushStyle::bsSolid};
    switch (side) {
    case Left:
        canvas.Polygon({{x, y + h}, {x + s, y}, {x + s, y + s}});
        break;
    case Top:
        canvas.Polygon({{x + h, y}, {x + s, y + s}, {x, y + s}});
        break;
    case Right:
        canvas.Polygon({{x + s, y + h}, {x, y + s}, {x, y}});
        break;
    case Bottom:
        canvas.Polygon({{x + h, y + s}, {x, y}, {x + s, y}});
        break;
    }
}
