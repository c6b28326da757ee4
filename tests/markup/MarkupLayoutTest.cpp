#include "RecordingCanvas.h"
#include "ZtGLib.h"

#include <gtest/gtest.h>

#include <ostream>

// The recording canvas measures a character as half the font height; the canvas font of height 0 is 12 pixels high,
// so plain text is 6 pixels a character and 12 a row.

namespace {

struct Drawn {
    QString Text;
    int X = 0;
    int Y = 0;

    bool operator==(const Drawn&) const = default;
};

void PrintTo(const Drawn& d, std::ostream* os) {
    *os << '"' << d.Text.toStdString() << "\" at " << d.X << ',' << d.Y;
}

std::vector<Drawn> DrawnTexts(const RecordingCanvas& canvas) {
    std::vector<Drawn> result;
    for (const auto& op : canvas.OpsOf(RecordingCanvas::OpKind::TextRect))
        result.push_back({op.Text, op.X, op.Y});
    return result;
}

struct Layout {
    TRect Rect{0, 0, 60, 48};
    TZtHorzAlign Horz = zthaLeft;
    TZtVertAlign Vert = ztvaTop;
    bool WordWrap = false;
    const RenderParams* Params = nullptr;
    std::vector<TZtLinkEx>* Links = nullptr;
    TColor LinkColor = clNone;
};

std::vector<Drawn> Draw(RecordingCanvas& canvas, const QString& text, const Layout& layout = {}) {
    DrawMarkupText(canvas, layout.Rect, text, nullptr, layout.Horz, layout.Vert, layout.WordWrap, layout.Params,
                   layout.Links, layout.LinkColor);
    return DrawnTexts(canvas);
}

std::vector<Drawn> Draw(const QString& text, const Layout& layout = {}) {
    RecordingCanvas canvas;
    return Draw(canvas, text, layout);
}

TEST(DrawMarkupText, OutOfRangeTitleInAGridCellIsBoldRedAndCentredVertically) {
    RecordingCanvas canvas;
    RenderParams params;
    const QString text = SplitCellParams("{$FB CclRed}Title", params);
    params.MarginLeft = 1, params.MarginTop = 0, params.MarginRight = 1, params.MarginBottom = 1;

    DrawMarkupText(canvas, {0, 0, 100, 20}, text, nullptr, zthaLeft, ztvaCenter, false, &params, nullptr, clNone);

    const auto ops = canvas.OpsOf(RecordingCanvas::OpKind::TextRect);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].Text, "Title");
    EXPECT_EQ(ops[0].Rect, (TRect{1, 0, 99, 19}));
    EXPECT_EQ(ops[0].X, 1);
    EXPECT_EQ(ops[0].Y, 3); // 7 pixels free above and below a 12-pixel row
    EXPECT_EQ(ops[0].Font.Style, fsBold);
    EXPECT_EQ(ops[0].Font.Color, clRed);
    EXPECT_EQ(ops[0].Brush.Style, TBrushStyle::bsClear);
    EXPECT_TRUE(canvas.OpsOf(RecordingCanvas::OpKind::FillRect).empty());
    // The tag was never closed, so the font stays with the canvas.
    EXPECT_EQ(canvas.Font.Style, fsBold);
    EXPECT_EQ(canvas.Font.Color, clRed);
}

TEST(DrawMarkupText, LineBreaksMakeRows) {
    // Bottom alignment in a 48-pixel rectangle shows the total height of the rows.
    const Layout bottom{.Vert = ztvaBottom};
    const Layout tall{.Rect = {0, 0, 60, 100}, .Vert = ztvaBottom};
    const struct {
        QString Text;
        Layout Options;
        std::vector<Drawn> Expected;
    } cases[] = {
        {"a|b", bottom, {{"a", 0, 24}, {"b", 0, 36}}},
        {"a||b", bottom, {{"a", 0, 12}, {"b", 0, 36}}},
        {"a|", bottom, {{"a", 0, 36}}},
        {"", bottom, {}},
        // The empty row takes the height in force; a font tag ending a row counts from the next row on.
        {"{$F H20}a||b", tall, {{"a", 0, 40}, {"b", 0, 80}}},
        {"a{$F H20}|b", tall, {{"a", 0, 68}, {"b", 0, 80}}},
        // Runs of different heights share the row's top.
        {"a{$F H20}b", tall, {{"a", 0, 80}, {"b", 6, 80}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Draw(c.Text, c.Options), c.Expected) << c.Text.toStdString();
}

TEST(DrawMarkupText, GivenFontIsUsedWithItsLineHeight) {
    RecordingCanvas canvas;
    const TFont font{"Arial", -16, 0, clBlack};
    DrawMarkupText(canvas, {0, 0, 60, 48}, "a|b", &font, zthaLeft, ztvaTop, false, nullptr, nullptr, clNone);
    EXPECT_EQ(DrawnTexts(canvas), (std::vector<Drawn>{{"a", 0, 0}, {"b", 0, 16}}));
    EXPECT_EQ(canvas.Font.Name, "Arial");
    EXPECT_EQ(canvas.Font.Height, 16);
}

TEST(DrawMarkupText, WithoutWrapTheRunCrossingTheEdgeIsClippedAndTheRestOfTheLineDropped) {
    RecordingCanvas canvas;
    const auto drawn = Draw(canvas, "abcdefgh{$FB}ij{$F CclRed}kl|m", {.Rect = {0, 0, 30, 48}});

    EXPECT_EQ(drawn, (std::vector<Drawn>{{"abcdefgh", 0, 0}, {"m", 0, 12}}));
    const auto ops = canvas.OpsOf(RecordingCanvas::OpKind::TextRect);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].Rect, (TRect{0, 0, 30, 48}));
    // The tag right after the clipped run acted; the one after it never did.
    EXPECT_EQ(ops[1].Font.Style, fsBold);
    EXPECT_EQ(ops[1].Font.Color, clWindowText);
}

TEST(DrawMarkupText, WordWrapBreaksAtTheBreakCharacters) {
    const struct {
        QString Text;
        int Width;
        QStringList Rows;
    } cases[] = {
        // Five characters fit, six do not: the space stays on the first row.
        {"aaa bbb", 32, {"aaa ", "bbb"}},
        {"abc-def", 30, {"abc-", "def"}},
        {"xy(abc", 30, {"xy", "(abc"}},
        // No break character: the fitting part, and a blank after it starts the next row.
        {"aaaa bbb", 24, {"aaaa", " bbb"}},
        // A break character in the first half of the fitting part is not used.
        {"a bcdefghij", 60, {"a bcdefghi", "j"}},
        // One character wider than the rectangle: one a row.
        {"abc", 4, {"a", "b", "c"}},
        // A break before the first character of a row would leave the row empty.
        {"(abc", 12, {"(a", "bc"}},
        // Cyrillic text breaks by the Windows-1251 codes: the em dash moves to the next row, letters never break.
        {"слово—слово", 60, {"слово", "—слово"}},
        {"ааааааЬаааааа", 60, {"ааааааЬааа", "ааа"}},
        {"Привет «мир»", 60, {"Привет ", "«мир»"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const auto drawn = Draw(c.Text, {.Rect = {0, 0, c.Width, 48}, .WordWrap = true});
        ASSERT_EQ(static_cast<int>(drawn.size()), c.Rows.size());
        for (int i = 0; i < c.Rows.size(); ++i)
            EXPECT_EQ(drawn[i], (Drawn{c.Rows[i], 0, 12 * i}));
    }
}

TEST(DrawMarkupText, RowsAreAlignedByTheWidthTheyKeep) {
    const struct {
        QString Text;
        int Width;
        TZtHorzAlign Horz;
        std::vector<Drawn> Expected;
    } cases[] = {
        {"abc", 25, zthaCenter, {{"abc", 3, 0}}}, // 7 pixels free
        {"abc", 25, zthaRight, {{"abc", 7, 0}}},
        {"abc", 25, zthaWidth, {{"abc", 0, 0}}},
        // The trailing blank of a broken row takes no width.
        {"aaa bbb", 32, zthaRight, {{"aaa ", 14, 0}, {"bbb", 14, 12}}},
        // A row broken without a break character is as wide as what it keeps.
        {"abcdefgh", 40, zthaCenter, {{"abcdef", 2, 0}, {"gh", 14, 12}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Draw(c.Text, {.Rect = {0, 0, c.Width, 48}, .Horz = c.Horz, .WordWrap = true}), c.Expected)
            << c.Text.toStdString() << " " << int(c.Horz);
}

TEST(DrawMarkupText, VerticalAlignmentStartsAtTheTopWhenRowsDoNotFit) {
    const struct {
        TZtVertAlign Vert;
        int FittingTop;
    } cases[] = {{ztvaTop, 0}, {ztvaCenter, 18}, {ztvaBottom, 36}, {ztvaHeight, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Draw("a", {.Vert = c.Vert}), (std::vector<Drawn>{{"a", 0, c.FittingTop}})) << int(c.Vert);
        // Two 12-pixel rows are laid out in 20 pixels, the third is not.
        EXPECT_EQ(Draw("a|b|c", {.Rect = {0, 5, 60, 25}, .Vert = c.Vert}),
                  (std::vector<Drawn>{{"a", 0, 5}, {"b", 0, 17}}))
            << int(c.Vert);
    }
}

TEST(DrawMarkupText, TabsMoveToTheNextStopFromTheLeftEdge) {
    // The default stop is three letters "O": 18 pixels.
    const struct {
        QString Text;
        int X;
    } cases[] = {
        {"\tx", 18},    {"ab\tx", 18},  {"abc\tx", 36}, // exactly on a stop moves to the next one
        {"{$T5}x", 30}, {"{$T0}x", 18}, {"{$t -2}x", 18}, {"{$Tabc}x", 18},
    };
    for (const auto& c : cases) {
        const auto drawn = Draw(c.Text, {.Rect = {10, 0, 100, 48}});
        ASSERT_FALSE(drawn.empty()) << c.Text.toStdString();
        EXPECT_EQ(drawn.back(), (Drawn{"x", 10 + c.X, 0})) << c.Text.toStdString();
    }
    // Stops do not move with the alignment.
    EXPECT_EQ(Draw("a\tb", {.Horz = zthaRight}), (std::vector<Drawn>{{"a", 36, 0}, {"b", 54, 0}}));
}

// A font in which "O" has no width: its tab stops are 0 pixels apart.
class NoWidthOCanvas : public RecordingCanvas {
public:
    int TextWidth(const QString& text) override {
        return text.count(u'O') == text.size() ? 0 : RecordingCanvas::TextWidth(text);
    }
};

TEST(DrawMarkupText, ATabOfNoWidthMovesNothing) {
    NoWidthOCanvas canvas;
    EXPECT_EQ(Draw(canvas, "a\tb"), (std::vector<Drawn>{{"a", 0, 0}, {"b", 6, 0}}));
}

TEST(DrawMarkupText, AlignTagMovesTheRestOfTheRowAndTheRowsAfterIt) {
    const struct {
        QString Text;
        std::vector<Drawn> Expected;
    } cases[] = {
        {"ab{$AR}cd|ef", {{"ab", 0, 0}, {"cd", 48, 0}, {"ef", 48, 12}}},
        {"ab{$ac}cd|ef", {{"ab", 0, 0}, {"cd", 30, 0}, {"ef", 24, 12}}},
        {"ab{$AX}cd|ef", {{"ab", 0, 0}, {"cd", 12, 0}, {"ef", 0, 12}}},
        {"ab{$A}cd", {{"ab", 0, 0}, {"cd", 12, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Draw(c.Text), c.Expected) << c.Text.toStdString();
}

TEST(DrawMarkupText, SuperscriptAndSubscriptAreHalfHeightInAFullHeightRow) {
    RecordingCanvas canvas;
    const auto drawn = Draw(canvas, "a{$FP}b{$F}c{$FS}d|e", {.Vert = ztvaBottom});
    // Two 12-pixel rows at the bottom of 48; the subscript drops by 12 - 6 - 1.
    EXPECT_EQ(drawn, (std::vector<Drawn>{{"a", 0, 24}, {"b", 6, 24}, {"c", 9, 24}, {"d", 15, 29}, {"e", 0, 41}}));
    const auto ops = canvas.OpsOf(RecordingCanvas::OpKind::TextRect);
    EXPECT_EQ(ops[1].Font.Height, 6);
    EXPECT_EQ(ops[2].Font.Height, 12);
    EXPECT_EQ(ops[3].Font.Height, 6);
}

TEST(DrawMarkupText, FontTagsNestAndAnEmptyOneRestoresTheOneBefore) {
    RecordingCanvas canvas;
    Draw(canvas, "{$F}a{$F CclRed BclYellow}b{$FB}c{$F}d{$F}e{$F}f");
    const auto ops = canvas.OpsOf(RecordingCanvas::OpKind::TextRect);
    ASSERT_EQ(ops.size(), 6u);
    const TBrush yellow{clYellow, TBrushStyle::bsSolid};
    const struct {
        TColor Color;
        TFontStyles Style;
        bool Yellow;
    } expected[] = {{clWindowText, 0, false}, {clRed, 0, true},         {clRed, fsBold, true},
                    {clRed, 0, true},         {clWindowText, 0, false}, {clWindowText, 0, false}};
    for (std::size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(ops[i].Text.toStdString());
        EXPECT_EQ(ops[i].Font.Color, expected[i].Color);
        EXPECT_EQ(ops[i].Font.Style, expected[i].Style);
        if (expected[i].Yellow)
            EXPECT_EQ(ops[i].Brush, yellow);
        else
            EXPECT_EQ(ops[i].Brush.Style, TBrushStyle::bsClear);
    }
}

TEST(DrawMarkupText, TagsAreNeverDrawn) {
    const struct {
        QString Text;
        std::vector<Drawn> Expected;
    } cases[] = {
        {"a{$X}b", {{"a", 0, 0}, {"b", 6, 0}}},
        {"a{$}b", {{"a", 0, 0}, {"b", 6, 0}}},
        {"a{$  }b", {{"a", 0, 0}, {"b", 6, 0}}},
        {"a{$Lhttp://x}b", {{"a", 0, 0}, {"b", 6, 0}}},
        // Without "}" the rest of the line is the tag.
        {"a{$b|c", {{"a", 0, 0}, {"c", 0, 12}}},
        {"a{$X b c|d", {{"a", 0, 0}, {"d", 0, 12}}},
        {"a{$", {{"a", 0, 0}}},
        // "|" breaks the line even inside a tag body.
        {"{$FB|}ab", {{"}ab", 0, 12}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Draw(c.Text), c.Expected) << c.Text.toStdString();
}

TEST(DrawMarkupText, BarInsideACellTagIsNotALineBreak) {
    RecordingCanvas canvas(60, 48);
    RenderParams params;
    const QString text = SplitCellParams("{$C BclRed |x}a|b", params);
    DrawMarkupText(canvas, {0, 0, 60, 48}, text, nullptr, zthaLeft, ztvaTop, false, &params, nullptr, clNone);
    EXPECT_EQ(DrawnTexts(canvas), (std::vector<Drawn>{{"a", 0, 0}, {"b", 0, 12}}));
    EXPECT_EQ(canvas.Pixel(30, 30), clRed);
}

struct FrameCase {
    const char* Name;
    RenderParams Params;
    std::vector<TRect> Fills;
    TPoint TextAt;
};

TEST(DrawMarkupText, BackgroundStripsAndMarginsSetTheTextArea) {
    RenderParams strips;
    strips.StripColor = clRed;
    strips.BorderTop = 1, strips.BorderBottom = 2, strips.BorderLeft = 3, strips.BorderRight = 4;
    RenderParams noStrips = strips;
    noStrips.StripColor = clNone;
    RenderParams margins = strips;
    margins.MarginLeft = 1, margins.MarginTop = 2, margins.MarginRight = 3, margins.MarginBottom = 4;
    margins.ShiftX = 5, margins.ShiftY = 6;
    RenderParams background = strips;
    background.BackColor = clYellow;

    const FrameCase cases[] = {
        // Top and bottom strips span the width; the sides lie between them.
        {"strips", strips, {{0, 0, 20, 1}, {0, 18, 20, 20}, {0, 1, 3, 18}, {16, 1, 20, 18}}, {3, 1}},
        {"no strips", noStrips, {}, {0, 0}},
        {"margins and shift", margins, {{0, 0, 20, 1}, {0, 18, 20, 20}, {0, 1, 3, 18}, {16, 1, 20, 18}}, {9, 9}},
        {"background",
         background,
         {{0, 0, 20, 20}, {0, 0, 20, 1}, {0, 18, 20, 20}, {0, 1, 3, 18}, {16, 1, 20, 18}},
         {3, 1}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingCanvas canvas(20, 20);
        const auto drawn = Draw(canvas, "a", {.Rect = {0, 0, 20, 20}, .Params = &c.Params});
        std::vector<TRect> fills;
        for (const auto& op : canvas.OpsOf(RecordingCanvas::OpKind::FillRect))
            fills.push_back(op.Rect);
        EXPECT_EQ(fills, c.Fills);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].X, c.TextAt.X);
        EXPECT_EQ(drawn[0].Y, c.TextAt.Y);
    }
}

TEST(DrawMarkupText, EmptyTextStillPaintsBackgroundAndStrips) {
    RecordingCanvas canvas(20, 20);
    RenderParams params;
    params.BackColor = clYellow;
    params.StripColor = clRed;
    params.BorderLeft = params.BorderTop = params.BorderRight = params.BorderBottom = 2;
    EXPECT_TRUE(Draw(canvas, "", {.Rect = {0, 0, 20, 20}, .Params = &params}).empty());
    EXPECT_EQ(canvas.Pixel(10, 10), clYellow);
    for (const TPoint p : {TPoint{0, 0}, TPoint{1, 10}, TPoint{18, 10}, TPoint{10, 19}})
        EXPECT_EQ(canvas.Pixel(p.X, p.Y), clRed) << p.X << ',' << p.Y;
}

TEST(DrawMarkupText, LinksReportOneRectanglePerRowTheyCover) {
    // Five characters a row: "ab" + "cde" on the first, "fgh" + "ij" on the second.
    const QString text = "ab{$Lhref}cdefgh{$L}ij";
    std::vector<TZtLinkEx> links;
    RecordingCanvas canvas;
    const auto drawn = Draw(canvas, text, {.Rect = {0, 0, 30, 48}, .WordWrap = true, .Links = &links});

    EXPECT_EQ(drawn, (std::vector<Drawn>{{"ab", 0, 0}, {"cde", 12, 0}, {"fgh", 0, 12}, {"ij", 18, 12}}));
    EXPECT_EQ(links, (std::vector<TZtLinkEx>{{{12, 0, 30, 12}, "href"}, {{0, 12, 18, 24}, "href"}}));
    // Without a link colour the font in force is kept.
    for (const auto& op : canvas.OpsOf(RecordingCanvas::OpKind::TextRect))
        EXPECT_EQ(op.Font.Style, 0u);
}

TEST(DrawMarkupText, LinkColourUnderlinesTheLinkOnEveryRowAndEndsWithIt) {
    RecordingCanvas canvas;
    std::vector<TZtLinkEx> links;
    Draw(canvas, "ab{$Lhref}cd{$FB}efgh{$L}ij",
         {.Rect = {0, 0, 30, 48}, .WordWrap = true, .Links = &links, .LinkColor = clBlue});
    const auto ops = canvas.OpsOf(RecordingCanvas::OpKind::TextRect);
    ASSERT_EQ(ops.size(), 5u);
    const struct {
        QString Text;
        TFontStyles Style;
        TColor Color;
    } expected[] = {{"ab", 0, clWindowText},
                    {"cd", fsUnderline, clBlue},
                    {"e", fsBold, clBlue},
                    {"fgh", fsUnderline, clBlue}, // the bold tag ended with the first row's share of the link
                    {"ij", 0, clWindowText}};
    for (std::size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(expected[i].Text.toStdString());
        EXPECT_EQ(ops[i].Text, expected[i].Text);
        EXPECT_EQ(ops[i].Font.Style, expected[i].Style);
        EXPECT_EQ(ops[i].Font.Color, expected[i].Color);
    }
    EXPECT_EQ(links.size(), 2u);
}

// A canvas whose fonts claim no height, so that every row is 0 pixels high.
class NoHeightCanvas : public RecordingCanvas {
public:
    int TextHeight(const QString&) override { return 0; }
};

TEST(DrawMarkupText, RowsOfNoHeightThatTakeNothingEndTheLayout) {
    // No room for a character: with word wrap the line would carry on, one empty row after another.
    NoHeightCanvas canvas;
    EXPECT_TRUE(Draw(canvas, "abc|def", {.Rect = {10, 0, 10, 48}, .WordWrap = true}).empty());
}

} // namespace
