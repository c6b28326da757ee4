#include "ZtGLib.h"

#include "ZtLib.h"

#include <limits>
#include <optional>

namespace {

struct NamedColor {
    const char* Name;
    TColor Value;
};

constexpr NamedColor ColorTable[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clNone", clNone},
    {"clDefault", clDefault},
};

enum class Script { Normal, Superscript, Subscript };

// Markup never fails: a colour that does not parse leaves the one in force.
std::optional<TColor> ColorOrNothing(const QString& text) {
    try {
        return StringToColor(text);
    } catch (const InvalidColor&) {
        return std::nullopt;
    }
}

// Takes the next space-separated word off the front of words; several spaces separate like one.
QString TakeWord(QString& words) {
    return CutField(words, u' ', false, true);
}

// |height| that stays a height: the one height with no positive counterpart counts as the largest.
int HeightMagnitude(int height) {
    return height == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(height);
}

void SetBrushColor(TBrush& brush, const QString& text) {
    if (const auto color = ColorOrNothing(text)) {
        brush.Color = *color;
        brush.Style = *color == clNone ? TBrushStyle::bsClear : TBrushStyle::bsSolid;
    }
}

void SetFontColor(TFont& font, const QString& text) {
    if (const auto color = ColorOrNothing(text)) font.Color = *color;
}

// Faces 1 to 4 (either sign); any other number keeps the face.
void SetFace(TFont& font, int number) {
    static const char* const faces[] = {"Arial", "Times", "Courier", "Wingdings"};
    if (number >= -4 && number <= 4 && number != 0) font.Name = QString::fromLatin1(faces[std::abs(number) - 1]);
}

// A style word replaces the style; P and S pick the script, the later one winning.
void SetStyle(TFont& font, const QString& letters, Script& script) {
    font.Style = 0;
    for (const QChar letter : letters) {
        switch (AsciiUpper(letter).unicode()) {
        case u'B':
            font.Style |= fsBold;
            break;
        case u'I':
            font.Style |= fsItalic;
            break;
        case u'U':
            font.Style |= fsUnderline;
            break;
        case u'P':
            script = Script::Superscript;
            break;
        case u'S':
            script = Script::Subscript;
            break;
        default:
            break;
        }
    }
}

// A row keeps the full height of the font; super- and subscript draw at half of it.
FontTagResult ScaleForScript(TFont& font, Script script) {
    const int height = HeightMagnitude(font.Height);
    FontTagResult result{height, 0};
    if (script == Script::Normal) return result;
    font.Height = height / 2;
    if (script == Script::Subscript) result.DropOffset = height - height / 2 - 1;
    return result;
}

// "1,2,3,4" into four values; a missing value is 0.
void ReadFourNumbers(const QString& numbers, int& left, int& top, int& right, int& bottom) {
    int* const targets[] = {&left, &top, &right, &bottom};
    for (int i = 0; i < 4; ++i)
        *targets[i] = TrimToInt(GetField(numbers, i + 1, u',', false));
}

void ApplyCellWord(const QString& word, RenderParams& params) {
    if (word.startsWith(u"BR")) {
        if (const auto color = ColorOrNothing(word.mid(2))) params.StripColor = *color;
    } else if (word.startsWith(u"BW")) {
        ReadFourNumbers(word.mid(2), params.BorderLeft, params.BorderTop, params.BorderRight, params.BorderBottom);
    } else if (word.startsWith(u"BS")) {
        // Border style: the grid's own concern.
    } else if (word.startsWith(u'B')) {
        if (const auto color = ColorOrNothing(word.mid(1))) params.BackColor = *color;
    } else if (word.startsWith(u'T')) {
        ReadFourNumbers(word.mid(1), params.MarginLeft, params.MarginTop, params.MarginRight, params.MarginBottom);
    }
    // The other words (W, H, A, P, R) size and align the column, which drawing leaves to the grid.
}

} // namespace

void InitRenderParams(RenderParams& params) {
    params = RenderParams();
}

TColor StringToColor(const QString& text) {
    const QString upper = AsciiUpper(text);
    for (const NamedColor& named : ColorTable)
        if (upper == AsciiUpper(QString::fromLatin1(named.Name))) return named.Value;
    if (const auto number = TryTrimToInt(text)) return *number;
    throw InvalidColor("not a colour: " + text.toStdString());
}

FontTagResult ApplyFontTag(TFont& font, TBrush& brush, const QString& argument) {
    // Letters written right after F are style letters; words after a space stand on their own.
    QString words = argument.startsWith(u' ') ? argument : u'S' + argument;
    Script script = Script::Normal;
    while (!IsBlank(words)) {
        const QString word = TakeWord(words);
        const QString value = word.mid(1);
        switch (AsciiUpper(word[0]).unicode()) {
        case u'B':
            SetBrushColor(brush, value);
            break;
        case u'C':
            SetFontColor(font, value);
            break;
        case u'F':
            SetFace(font, TrimToInt(value));
            break;
        case u'H':
            font.Height = TrimToInt(value);
            break;
        case u'S':
            SetStyle(font, value, script);
            break;
        default:
            break;
        }
    }
    return ScaleForScript(font, script);
}

QString SplitCellParams(const QString& text, RenderParams& params) {
    InitRenderParams(params);
    if (AsciiUpper(text.left(3)) != u"{$C") return text;
    QString rest = text.mid(3);
    // A word written right after C is the column width, which drawing ignores.
    if (!rest.startsWith(u' ')) rest.prepend(u'W');
    const qsizetype close = rest.indexOf(u'}');
    QString words = AsciiUpper(TrimBlanks(close < 0 ? rest : rest.left(close)));
    while (!IsBlank(words))
        ApplyCellWord(TakeWord(words), params);
    return close < 0 ? QString() : rest.mid(close + 1);
}
