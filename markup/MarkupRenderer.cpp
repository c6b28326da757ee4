#include "BreakChars.h"
#include "ZtGLib.h"
#include "ZtLib.h"

#include <algorithm>
#include <climits>

namespace {

// One laid-out row: the pen advance from the left edge, the height, and the characters of the line it took.
struct TRow {
    int Width = 0;
    int Height = 0;
    QString Text;
};

// A tag that acts; Letter is 0 for the end of a line and for tags without effect.
struct Tag {
    QChar Letter;
    QString Argument;
};

enum class Pass { Measure, Draw };

const QString TagOpen = QStringLiteral("{$");

QString PreparedText(const QString& text) {
    const QString lines = ReplaceAll(QStringLiteral("|"), QStringLiteral("\r"), text);
    return ReplaceAll(QStringLiteral("\t"), QStringLiteral("{$T}"), lines);
}

// The plain text at the front of line, up to the next tag.
QString LeadingRun(const QString& line) {
    const qsizetype open = line.indexOf(TagOpen);
    return open < 0 ? line : line.left(open);
}

Tag ParseTagBody(const QString& body) {
    if (body.isEmpty()) return {};
    const QChar letter = AsciiUpper(body[0]);
    if (!QStringView(u"AFLT").contains(letter)) return {};
    return {letter, body.mid(1)};
}

// Removes a run and the tag after it from the front of line. A tag without "}" takes the rest of the line.
Tag CutRunAndTag(QString& line, qsizetype runLength) {
    line.remove(0, runLength);
    if (line.isEmpty()) return {};
    line.remove(0, TagOpen.size());
    const qsizetype close = line.indexOf(u'}');
    const QString body = TrimBlanks(close < 0 ? line : line.left(close));
    line = close < 0 ? QString() : line.mid(close + 1);
    return ParseTagBody(body);
}

QString TrimTrailingBlanks(const QString& s) {
    qsizetype end = s.size();
    while (end > 0 && s[end - 1].unicode() <= u' ')
        --end;
    return s.left(end);
}

// Positions and sizes come from tags that may set any 32-bit value, and from text widths that add up: they are
// summed in 64 bits and stop at the ends of the 32-bit range.
int Clamped(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int AddClamped(int a, long long b) {
    return Clamped(a + b);
}

long long WidthOf(const TRect& r) {
    return 1LL * r.Right - r.Left;
}

long long HeightOf(const TRect& r) {
    return 1LL * r.Bottom - r.Top;
}

// Fills the first w (w > 0) or last -w (w < 0) rows or columns of area at the given edge and moves that edge by w.
void FillEdgeStrip(Canvas& canvas, TRect& area, int TRect::*edge, int w) {
    if (w == 0) return;
    TRect strip = area;
    const bool horizontal = edge == &TRect::Top || edge == &TRect::Bottom;
    int& first = strip.*(horizontal ? &TRect::Top : &TRect::Left);
    int& last = strip.*(horizontal ? &TRect::Bottom : &TRect::Right);
    if (w > 0)
        last = AddClamped(first, w);
    else
        first = AddClamped(last, w);
    area.*edge = AddClamped(area.*edge, w);
    canvas.FillRect(strip);
}

QString ColorText(TColor color) {
    return u'$' + QString::number(static_cast<quint32>(color), 16);
}

class MarkupRenderer {
public:
    MarkupRenderer(Canvas& canvas, TZtHorzAlign horzAlign, bool wordWrap, const RenderParams& params,
                   std::vector<TZtLinkEx>* links, TColor linkColor)
        : C(canvas), HorzAlign(horzAlign), WordWrap(wordWrap), Params(params), Links(links), LinkColor(linkColor) {}

    void Render(const TRect& rect, const QString& text, const TFont* font, TZtVertAlign vertAlign) {
        PaintFrame(rect);
        SetUpFont(font);
        const TFont savedFont = C.Font;
        MeasureRows(text);
        ResetFontState(savedFont);
        DrawRows(FirstRowTop(vertAlign));
    }

private:
    void PaintFrame(const TRect& rect) {
        C.Brush.Style = TBrushStyle::bsSolid;
        if (Params.BackColor != clNone) {
            C.Brush.Color = Params.BackColor;
            C.FillRect(rect);
        }
        TRect area = rect;
        if (Params.StripColor != clNone) {
            C.Brush.Color = Params.StripColor;
            FillEdgeStrip(C, area, &TRect::Top, Params.BorderTop);
            FillEdgeStrip(C, area, &TRect::Bottom, Clamped(-1LL * Params.BorderBottom));
            FillEdgeStrip(C, area, &TRect::Left, Params.BorderLeft);
            FillEdgeStrip(C, area, &TRect::Right, Clamped(-1LL * Params.BorderRight));
        }
        WorkRect = {AddClamped(area.Left, Params.MarginLeft), AddClamped(area.Top, Params.MarginTop),
                    AddClamped(area.Right, -1LL * Params.MarginRight),
                    AddClamped(area.Bottom, -1LL * Params.MarginBottom)};
    }

    void SetUpFont(const TFont* font) {
        C.Brush.Style = TBrushStyle::bsClear;
        if (font) C.Font = *font;
        if (C.Font.Height <= 0) C.Font.Height = C.TextHeight(QStringLiteral("by"));
        BaseHeight = C.Font.Height;
        LineHeight = BaseHeight;
        DropOffset = 0;
    }

    // Both passes start from the same font, so that they lay out alike. The brush keeps what tags left.
    void ResetFontState(const TFont& savedFont) {
        C.Font = savedFont;
        C.Font.Height = BaseHeight;
        LineHeight = BaseHeight;
        DropOffset = 0;
        FontStack.clear();
    }

    void MeasureRows(QString text) {
        int y = WorkRect.Top;
        QString line;
        while (y < WorkRect.Bottom && !(text.isEmpty() && line.isEmpty())) {
            const qsizetype unconsumed = text.size() + line.size();
            if (!WordWrap || line.isEmpty()) line = CutField(text, u'\r', false, false);
            const QString rowStart = line;
            const int height = MeasureRow(line);
            Rows.push_back({AddClamped(X, -1LL * WorkRect.Left), height, rowStart.left(rowStart.size() - line.size())});
            y = AddClamped(y, height);
            // A row that takes nothing and claims no height would come back the same for ever.
            if (height == 0 && text.size() + line.size() == unconsumed) break;
        }
    }

    // Lays out one row from the front of line, which loses what the row takes; returns the row's height.
    int MeasureRow(QString& line) {
        int rowHeight = LineHeight;
        X = WorkRect.Left;
        while (X < WorkRect.Right && !line.isEmpty()) {
            const QString run = LeadingRun(line);
            const int width = C.TextWidth(run);
            rowHeight = std::max(rowHeight, LineHeight);
            if (WordWrap && 1LL * X + width > WorkRect.Right) {
                BreakRun(line, run);
                break;
            }
            ProcessRunAndTag(line, run, width, Pass::Measure);
        }
        return rowHeight;
    }

    // Ends the row inside run; the tag after the run is left for the next row.
    void BreakRun(QString& line, const QString& run) {
        const int cut = CutPosition(run, LongestFittingPrefix(run));
        X = AddClamped(X, C.TextWidth(TrimTrailingBlanks(run.left(cut))));
        line.remove(0, cut);
    }

    // By bisection; one character counts as fitting even when it does not.
    int LongestFittingPrefix(const QString& run) {
        int lo = 1;
        int hi = static_cast<int>(run.size());
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            if (1LL * X + C.TextWidth(run.left(mid)) <= WorkRect.Right)
                lo = mid;
            else
                hi = mid;
        }
        return lo;
    }

    // How many characters of run stay on the row: up to the last break character in the second half of the fitting
    // part, or the whole fitting part when there is none.
    int CutPosition(const QString& run, int fitting) const {
        if (fitting <= 1) return fitting;
        for (int pos = fitting; pos >= fitting / 2; --pos) {
            const QChar c = run[pos - 1];
            if (BreakAfterChars.Contains(c)) return pos;
            if (BreakBeforeChars.Contains(c)) {
                // Breaking before the first character of a row would leave every following row empty too.
                const bool rowWouldBeEmpty = pos == 1 && X == WorkRect.Left;
                return rowWouldBeEmpty ? fitting : pos - 1;
            }
        }
        return fitting;
    }

    int FirstRowTop(TZtVertAlign vertAlign) const {
        if (vertAlign != ztvaCenter && vertAlign != ztvaBottom) return WorkRect.Top;
        long long rowsHeight = 0;
        for (const TRow& row : Rows)
            rowsHeight += row.Height;
        const long long free = std::max(0LL, HeightOf(WorkRect) - rowsHeight);
        return AddClamped(WorkRect.Top, vertAlign == ztvaCenter ? free / 2 : free);
    }

    void DrawRows(int y) {
        for (const TRow& row : Rows) {
            Y = y;
            DrawRow(row);
            y = AddClamped(y, row.Height);
        }
    }

    void DrawRow(const TRow& row) {
        CurrentRow = &row;
        X = WorkRect.Left;
        AlignOffset = AlignOffsetFor(row.Width);
        if (LinkOpen()) StartLink(LinkText);
        QString line = row.Text;
        while (!line.isEmpty()) {
            const QString run = LeadingRun(line);
            const int width = C.TextWidth(run);
            if (width > 0)
                C.TextRect(WorkRect, Clamped(1LL * X + AlignOffset + Params.ShiftX),
                           Clamped(1LL * Y + Params.ShiftY + DropOffset), run);
            ProcessRunAndTag(line, run, width, Pass::Draw);
        }
        if (LinkOpen()) EndLink(false);
    }

    int AlignOffsetFor(int rowWidth) const {
        const int free = Clamped(std::max(0LL, WidthOf(WorkRect) - rowWidth));
        switch (HorzAlign) {
        case zthaCenter:
            return free / 2;
        case zthaRight:
            return free;
        default:
            return 0;
        }
    }

    void ProcessRunAndTag(QString& line, const QString& run, int width, Pass pass) {
        X = AddClamped(X, width);
        const Tag tag = CutRunAndTag(line, run.size());
        switch (tag.Letter.unicode()) {
        case u'A':
            if (pass == Pass::Draw) Align(tag.Argument);
            break;
        case u'F':
            if (tag.Argument.isEmpty())
                PopFont();
            else
                PushFont(tag.Argument);
            break;
        case u'L':
            if (pass == Pass::Draw) SwitchLink(tag.Argument);
            break;
        case u'T':
            Tab(tag.Argument);
            break;
        default:
            break;
        }
    }

    // Takes effect at once: the rest of the row moves, and later rows follow.
    void Align(const QString& argument) {
        const int index = QStringView(u"LCRW").indexOf(AsciiUpper(argument.isEmpty() ? QChar() : argument[0]));
        if (index < 0) return;
        HorzAlign = static_cast<TZtHorzAlign>(index);
        AlignOffset = AlignOffsetFor(CurrentRow->Width);
    }

    void Tab(const QString& argument) {
        const int tabWidth = C.TextWidth(RepeatText(TabLetters(TrimToInt(argument)), QStringLiteral("O")));
        // Without a width there are no stops to move to.
        if (tabWidth <= 0) return;
        X = AddClamped(WorkRect.Left, ((1LL * X - WorkRect.Left) / tabWidth + 1) * tabWidth);
    }

    // Stops at or past the right edge all look alike, so a huge count need not build a huge text.
    int TabLetters(int count) const {
        return std::min(count < 1 ? 3 : count, Clamped(std::max(1LL, WidthOf(WorkRect))));
    }

    void PushFont(const QString& argument) {
        FontStack.push_back({C.Brush, C.Font, LineHeight, DropOffset});
        const FontTagResult result = ApplyFontTag(C.Font, C.Brush, argument);
        LineHeight = result.LineHeight;
        DropOffset = result.DropOffset;
    }

    void PopFont() {
        if (FontStack.empty()) return;
        const TSFont& top = FontStack.back();
        C.Brush = top.Brush;
        C.Font = top.Font;
        LineHeight = top.LineHeight;
        DropOffset = top.DropOffset;
        FontStack.pop_back();
    }

    bool LinkOpen() const { return !LinkText.isEmpty(); }

    // An L tag ends the open link for good; with a text it starts the next one.
    void SwitchLink(const QString& linkText) {
        EndLink(true);
        if (!linkText.isEmpty()) StartLink(linkText);
    }

    void StartLink(const QString& linkText) {
        LinkText = linkText;
        LinkRect.Left = AddClamped(X, AlignOffset);
        LinkRect.Top = Y;
        if (LinkColor == clNone) return;
        PushFont(QStringLiteral("U C") + ColorText(LinkColor));
        LinkStyleDepth = FontStack.size();
    }

    void EndLink(bool close) {
        if (!LinkOpen()) return;
        if (LinkColor != clNone) {
            // Font tags left open inside the link end with it.
            while (FontStack.size() > LinkStyleDepth)
                FontStack.pop_back();
            PopFont();
        }
        LinkRect.Right = std::min(AddClamped(X, AlignOffset), WorkRect.Right);
        LinkRect.Bottom = std::min(AddClamped(Y, CurrentRow->Height), WorkRect.Bottom);
        if (Links) Links->push_back({LinkRect, LinkText});
        if (close) LinkText.clear();
    }

    Canvas& C;
    TZtHorzAlign HorzAlign;
    const bool WordWrap;
    const RenderParams Params;
    std::vector<TZtLinkEx>* const Links;
    const TColor LinkColor;

    TRect WorkRect;
    std::vector<TRow> Rows;
    std::vector<TSFont> FontStack;
    int BaseHeight = 0;
    int LineHeight = 0;
    int DropOffset = 0;

    int X = 0;
    int Y = 0;
    int AlignOffset = 0;
    const TRow* CurrentRow = nullptr;

    QString LinkText; // empty while no link is open
    TRect LinkRect;
    std::size_t LinkStyleDepth = 0;
};

} // namespace

void DrawMarkupText(Canvas& canvas, const TRect& rect, const QString& text, const TFont* font, TZtHorzAlign horzAlign,
                    TZtVertAlign vertAlign, bool wordWrap, const RenderParams* params, std::vector<TZtLinkEx>* links,
                    TColor linkColor) {
    MarkupRenderer renderer(canvas, horzAlign, wordWrap, params ? *params : RenderParams(), links, linkColor);
    renderer.Render(rect, PreparedText(text), font, vertAlign);
}
