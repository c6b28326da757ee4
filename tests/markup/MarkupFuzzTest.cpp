#include "RecordingCanvas.h"
#include "ZtGLib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

// Random mixes of markup fragments: every call has to come back (a loop that never ends shows as a test that never
// ends), tags are never drawn and the display text of a cell is the tail of the cell text.

namespace {

const QStringList Fragments = {
    "{$",  "}",    "|",   "\t",   " ",       "  ",      "F",     "FB",     "F ",   "FP",         "FS",
    "H",   "H0",   " H0", " H-8", " H30",    "C",       "clRed", "clnone", "B",    " BclYellow", "A",
    "AR",  "ac",   "L",   "Lx",   "T",       "T0",      "T-1",   "T40",    "S",    "P",          "U",
    "X",   "W",    "BW",  "BR",   "BS",      "T1,2",    ",",     "$FF",    "0",    "5",          "12",
    "-3",  "a",    "b",   "x",    "(",       "-",       "«",     "—",      "Ж",    "ё",          "слово",
    "{$C", "{$C ", "{$c", "{$F}", "{$F H0}", "{$F H1}", "{$FS}", "{$T}",   "{$L}", "\r",         "\n",
};

// Metrics straight from the font height, so that fonts of height 0 and 1 have no height or no width at all.
class BareMetricsCanvas : public RecordingCanvas {
public:
    int TextWidth(const QString& text) override { return static_cast<int>(text.size()) * (std::abs(Font.Height) / 2); }
    int TextHeight(const QString&) override { return std::abs(Font.Height); }
};

class Fuzzer {
public:
    QString Text() {
        QString text;
        for (int n = Pick(0, 24); n > 0; --n)
            text += Fragments[Pick(0, Fragments.size() - 1)];
        return text;
    }

    TRect Rect() {
        const int left = Pick(-5, 40), top = Pick(-5, 40);
        return {left, top, left + Pick(-3, 80), top + Pick(-3, 80)};
    }

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Random); }
    bool Coin() { return Pick(0, 1) == 1; }

private:
    std::mt19937 Random{20240917};
};

TEST(MarkupFuzz, SplitCellParamsKeepsATailOfTheText) {
    Fuzzer fuzz;
    for (int i = 0; i < 3000; ++i) {
        const QString text = (fuzz.Coin() ? QStringLiteral("{$C") : QString()) + fuzz.Text();
        RenderParams params;
        const QString display = SplitCellParams(text, params);
        ASSERT_TRUE(text.endsWith(display)) << text.toStdString();
    }
}

TEST(MarkupFuzz, DrawMarkupTextReturnsAndNeverDrawsATag) {
    Fuzzer fuzz;
    for (int i = 0; i < 3000; ++i) {
        const QString cell = fuzz.Text();
        RenderParams params;
        const QString text = SplitCellParams(cell, params);
        params.MarginLeft = fuzz.Pick(-2, 4), params.MarginBottom = fuzz.Pick(-2, 4);
        std::vector<TZtLinkEx> links;
        BareMetricsCanvas canvas;
        const TFont font{"Arial", fuzz.Pick(-3, 16), 0, clBlack};

        DrawMarkupText(canvas, fuzz.Rect(), text, &font, static_cast<TZtHorzAlign>(fuzz.Pick(0, 3)),
                       static_cast<TZtVertAlign>(fuzz.Pick(0, 3)), fuzz.Coin(), &params, &links,
                       fuzz.Coin() ? clNone : clBlue);

        for (const QString& drawn : canvas.Texts())
            ASSERT_FALSE(drawn.contains("{$") || drawn.contains(u'\r') || drawn.contains(u'\t'))
                << cell.toStdString() << " drew " << drawn.toStdString();
    }
}

} // namespace
