#include "QtPrinting.h"
#include "ZtGLib.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(StringToColor, ReadsNamesInAnyCaseAndNumbers) {
    const struct {
        QString Text;
        TColor Expected;
    } cases[] = {
        {"clRed", clRed},
        {"CLRED", clRed},
        {"clred", clRed},
        {"$0000FF", clRed},
        {" 255 ", 255},
        {"clMoneyGreen", 0xC0DCC0},
        {"clWindowText", clWindowText},
        {"clGradientInactiveCaption", static_cast<TColor>(0x8000001C)},
        {"$80000008", clWindowText},
        {"clNone", 0x1FFFFFFF},
        {"cldefault", 0x20000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringToColor(c.Text), c.Expected) << c.Text.toStdString();
}

TEST(StringToColor, RaisesOnATextThatIsNeitherNameNorNumber) {
    for (const QString text : {"clPink", "", "red", "12a", "cl Red", "$"})
        EXPECT_THROW(StringToColor(text), InvalidColor) << text.toStdString();
}

// The state a font tag starts from in these cases: italic, 12 pixels, window text, clear white brush.
TFont StartFont() {
    return TFont{"MS Sans Serif", 12, fsItalic, clWindowText};
}
TBrush StartBrush() {
    return TBrush{clWhite, TBrushStyle::bsClear};
}

TEST(ApplyFontTag, ActsOnEachWordByItsFirstLetter) {
    using Change = std::function<void(TFont&, TBrush&)>;
    const struct {
        QString Argument;
        Change Expected;
        FontTagResult Result;
    } cases[] = {
        // The worked example: bold red, full height.
        {"B CclRed", [](TFont& f, TBrush&) { f.Style = fsBold, f.Color = clRed; }, {12, 0}},
        // Letters right after F are style letters: H20 only clears the style, CclRed sets no colour.
        {"H20", [](TFont& f, TBrush&) { f.Style = 0; }, {12, 0}},
        {" H20", [](TFont& f, TBrush&) { f.Height = 20; }, {20, 0}},
        {"CclRed", [](TFont& f, TBrush&) { f.Style = 0; }, {12, 0}},
        {" CclRed", [](TFont& f, TBrush&) { f.Color = clRed; }, {12, 0}},
        {" Cclred", [](TFont& f, TBrush&) { f.Color = clRed; }, {12, 0}},
        {" C$0000FF", [](TFont& f, TBrush&) { f.Color = clRed; }, {12, 0}},
        {" CclPink", [](TFont&, TBrush&) {}, {12, 0}},
        {"BI", [](TFont& f, TBrush&) { f.Style = fsBold | fsItalic; }, {12, 0}},
        {"BU", [](TFont& f, TBrush&) { f.Style = fsBold | fsUnderline; }, {12, 0}},
        {"bxu", [](TFont& f, TBrush&) { f.Style = fsBold | fsUnderline; }, {12, 0}},
        {" S", [](TFont& f, TBrush&) { f.Style = 0; }, {12, 0}},
        // Subscript: half height, dropped by h - h div 2 - 1; superscript stays at the top.
        {"S", [](TFont& f, TBrush&) { f.Style = 0, f.Height = 6; }, {12, 5}},
        {"P", [](TFont& f, TBrush&) { f.Style = 0, f.Height = 6; }, {12, 0}},
        {"PS", [](TFont& f, TBrush&) { f.Style = 0, f.Height = 6; }, {12, 5}},
        {"SP", [](TFont& f, TBrush&) { f.Style = 0, f.Height = 6; }, {12, 0}},
        {" H-13 SBS", [](TFont& f, TBrush&) { f.Style = fsBold, f.Height = 6; }, {13, 6}},
        // Faces by number, either sign; others keep the face.
        {" F1", [](TFont& f, TBrush&) { f.Name = "Arial"; }, {12, 0}},
        {" F-2", [](TFont& f, TBrush&) { f.Name = "Times"; }, {12, 0}},
        {" F3", [](TFont& f, TBrush&) { f.Name = "Courier"; }, {12, 0}},
        {" F4", [](TFont& f, TBrush&) { f.Name = "Wingdings"; }, {12, 0}},
        {" F5", [](TFont&, TBrush&) {}, {12, 0}},
        {" F", [](TFont&, TBrush&) {}, {12, 0}},
        // Heights are signed; an invalid one is 0.
        {" H-16", [](TFont& f, TBrush&) { f.Height = -16; }, {16, 0}},
        {" Hx", [](TFont& f, TBrush&) { f.Height = 0; }, {0, 0}},
        {" H$14", [](TFont& f, TBrush&) { f.Height = 20; }, {20, 0}},
        // Brush: solid in a colour, clear for clNone, unchanged for an invalid colour.
        {" BclYellow",
         [](TFont&, TBrush& b) {
             b = {clYellow, TBrushStyle::bsSolid};
         },
         {12, 0}},
        {" BclNone",
         [](TFont&, TBrush& b) {
             b = {clNone, TBrushStyle::bsClear};
         },
         {12, 0}},
        {" Bnope B", [](TFont&, TBrush&) {}, {12, 0}},
        // Several spaces separate like one; unknown words are ignored.
        {"  H20   Xyz  CclBlue  ", [](TFont& f, TBrush&) { f.Height = 20, f.Color = clBlue; }, {20, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Argument.toStdString());
        TFont font = StartFont();
        TBrush brush = StartBrush();
        TFont expectedFont = StartFont();
        TBrush expectedBrush = StartBrush();
        c.Expected(expectedFont, expectedBrush);

        EXPECT_EQ(ApplyFontTag(font, brush, c.Argument), c.Result);
        EXPECT_EQ(font, expectedFont);
        EXPECT_EQ(brush, expectedBrush);
    }
}

TEST(RenderParams, InitSetsEveryFieldToItsDefault) {
    RenderParams params;
    params.BackColor = clRed, params.StripColor = clBlue, params.BorderLeft = 1, params.BorderTop = 2;
    params.BorderRight = 3, params.BorderBottom = 4, params.MarginLeft = 5, params.MarginTop = 6;
    params.MarginRight = 7, params.MarginBottom = 8, params.ShiftX = 9, params.ShiftY = 10;
    InitRenderParams(params);
    const RenderParams expected{clNone, clWindowText, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(params, expected);
}

TEST(SplitCellParams, ReadsTheLeadingCellTag) {
    using Change = std::function<void(RenderParams&)>;
    const Change none = [](RenderParams&) {};
    const struct {
        QString Text;
        QString Display;
        Change Expected;
    } cases[] = {
        {"{$C BclYellow}12", "12", [](RenderParams& p) { p.BackColor = clYellow; }},
        // A word right after C is a width word.
        {"{$CBclYellow}12", "12", none},
        {"{$c bclyellow}12", "12", [](RenderParams& p) { p.BackColor = clYellow; }},
        {"{$C BW2}x", "x", [](RenderParams& p) { p.BorderLeft = 2; }},
        {"{$C BRclRed BW1,1,1,1}x", "x",
         [](RenderParams& p) {
             p.StripColor = clRed, p.BorderLeft = p.BorderTop = p.BorderRight = p.BorderBottom = 1;
         }},
        {"{$C BW5,6 BW1,,3}x", "x", [](RenderParams& p) { p.BorderLeft = 1, p.BorderRight = 3; }},
        {"{$C T1,2,3,4}x", "x",
         [](RenderParams& p) { p.MarginLeft = 1, p.MarginTop = 2, p.MarginRight = 3, p.MarginBottom = 4; }},
        {"{$C T1, 2}x", "x", [](RenderParams& p) { p.MarginLeft = 1; }}, // a space ends the word
        {"{$C BR$FF0000 Bnope BRnope}x", "x", [](RenderParams& p) { p.StripColor = clBlue; }},
        {"{$C BS3   BclRed}x", "x", [](RenderParams& p) { p.BackColor = clRed; }},
        {"{$C W100 H20 AC P1 R2 Q}x", "x", none},
        // No "}": the rest of the text is the tag.
        {"{$C BclYellow", "", [](RenderParams& p) { p.BackColor = clYellow; }},
        // "|" inside the tag is part of its body; after it, it is the text's.
        {"{$C BclRed |x}a|b", "a|b", [](RenderParams& p) { p.BackColor = clRed; }},
        // Not a cell tag.
        {"{$FB CclRed}Title", "{$FB CclRed}Title", none},
        {"{$", "{$", none},
        {"ab", "ab", none},
        {"", "", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        RenderParams params;
        params.MarginLeft = 99; // left over from an earlier cell
        RenderParams expected;
        c.Expected(expected);

        EXPECT_EQ(SplitCellParams(c.Text, params), c.Display);
        EXPECT_EQ(params, expected);
    }
}

} // namespace
