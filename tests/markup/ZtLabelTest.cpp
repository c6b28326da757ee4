/*
 * Tests TZtLabel's painting by replaying it into a RecordingCanvas and, once, into a real window.
 * Each test builds a fresh label and sets its properties. It paints, then reads back the recorded
 * TextRect and FillRect operations in the order they were made. The checks cover which text passes
 * are drawn with which offset and colour for each enabled, style and transparency combination.
 * They also cover how a decode callback and inline markup turn the stored value into the caption,
 * and where the alignments put it.
 */
#include "ZtLabel.h"
#include "RecordingCanvas.h"

#include <QImage>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One TextRect call reduced to its offset and font colour, so a whole paint can be compared with
// == against a table row.
struct Pass {
    int X = 0;
    int Y = 0;
    TColor Color = clNone;

    bool operator==(const Pass&) const = default;
};

// Lets gtest print a Pass in failure messages, with the colour in hex.
void PrintTo(const Pass& p, std::ostream* os) {
    *os << p.X << ',' << p.Y << " in " << std::hex << p.Color;
}

TEST(ZtLabel, ShadowPassWhenDisabledRaisedOrLowered) {
    constexpr TColor Text = clNavy;
    // The table expects a shadow pass in clBtnHighlight before the caption: one pixel down and
    // right when disabled or lowered, one pixel up and left only when raised and enabled, so
    // disabled wins over raised.
    const Pass shadowBelow{1, 1, clBtnHighlight}, shadowAbove{-1, -1, clBtnHighlight}, caption{0, 0, Text};
    const struct {
        const char* name;
        bool enabled;
        TZtLabelStyle style;
        bool transparent;
        std::vector<Pass> passes;
        // How many yellow fills cover the whole label: 1 when opaque, 0 when transparent.
        int fills;
    } cases[] = {
        {"normal", true, ztlsNormal, false, {caption}, 1},
        {"disabled", false, ztlsNormal, false, {shadowBelow, caption}, 1},
        {"disabled and raised", false, ztlsRaised, false, {shadowBelow, caption}, 1},
        {"lowered", true, ztlsLowered, false, {shadowBelow, caption}, 1},
        {"raised", true, ztlsRaised, false, {shadowAbove, caption}, 1},
        {"transparent and disabled", false, ztlsNormal, true, {shadowBelow, caption}, 0},
    };
    for (const auto& c : cases) {
        TZtLabel label;
        label.resize(80, 20);
        label.setText("Hi");
        label.Font = TFont{QStringLiteral("Arial"), -12, 0, Text};
        label.Color = clYellow;
        label.Transparent = c.transparent;
        label.setEnabled(c.enabled);
        label.SetStyle(c.style);
        RecordingCanvas canvas(80, 20);
        label.PaintTo(canvas);
        std::vector<Pass> passes;
        for (const auto& op : canvas.OpsOf(RecordingCanvas::OpKind::TextRect)) {
            EXPECT_EQ(op.Text, "Hi") << c.name;
            passes.push_back({op.X, op.Y, op.Font.Color});
        }
        EXPECT_EQ(passes, c.passes) << c.name;
        int fills = 0;
        for (const auto& op : canvas.OpsOf(RecordingCanvas::OpKind::FillRect))
            fills += op.Brush.Color == clYellow && op.Rect == TRect{0, 0, 80, 20};
        EXPECT_EQ(fills, c.fills) << c.name;
    }
}

TEST(ZtLabel, CaptionIsTheDecodedValueLaidOutByTheAlignments) {
    TZtLabel label;
    label.resize(80, 30);
    label.SetEncoded("7");
    EXPECT_EQ(label.text(), "7");
    // The callback edits the value in place, and text() returns its result, so the caption now
    // starts with markup.
    label.SetOnDecode([](QWidget*, QString& value) { value = "{$FB}" + value + " cm"; });
    EXPECT_EQ(label.text(), "{$FB}7 cm");
    label.SetAlignment(zthaRight);
    label.SetLayout(ztvaBottom);
    RecordingCanvas canvas(80, 30);
    label.PaintTo(canvas);
    const auto texts = canvas.OpsOf(RecordingCanvas::OpKind::TextRect);
    ASSERT_EQ(texts.size(), 1u);
    // The {$FB} markup is not drawn; it shows up only as the bold style of the pass.
    EXPECT_EQ(texts[0].Text, "7 cm");
    EXPECT_EQ(texts[0].Font.Style, fsBold);
    // Right and bottom alignment: the four characters of "7 cm" at 6 pixels each give X = 80 - 24
    // = 56, and a 12-pixel line gives Y = 30 - 12 = 18.
    EXPECT_EQ(texts[0].X, 80 - 4 * 6);
    EXPECT_EQ(texts[0].Y, 30 - 12);
}

TEST(ZtLabel, WindowShowsTheMarkupColours) {
    TZtLabel label;
    label.resize(120, 24);
    label.Font.Height = -16;
    // {$FB CclRed} makes the first WWW bold red and {$F} ends it, so the grab should find red
    // pixels near the left edge and none between x = 80 and 120.
    label.setText("{$FB CclRed}WWW{$F}WWW");
    label.show();
    const QImage image = label.grab().toImage();
    const auto redIn = [&image](int left, int right) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = left; x < right; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Loose thresholds so anti-aliased edges of the red glyphs still count as red.
                count += c.red() > 160 && c.green() < 90 && c.blue() < 90;
            }
        return count;
    };
    EXPECT_GT(redIn(0, 20), 10);
    EXPECT_EQ(redIn(80, 120), 0);
}

} // namespace
