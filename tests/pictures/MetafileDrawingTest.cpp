/*
 * Builds small WMF and EMF files in memory from hand-packed records, decodes each through
 * DecodeInDecoder, and checks the image that comes back. Text is checked three ways: the
 * dark-pixel box of a capital H is compared with Qt's own Arial metrics, Wingdings symbols are
 * told apart from letters by their shape, and each 8-bit text record must draw exactly like its
 * UTF-16 twin. A last test checks that a 32-bit bitmap's fourth byte does not change the drawn
 * colours. Words, CreateFont, TextOut and EmfCharacter lay out the record fields; InkBox and
 * InkPieces measure the result.
 */
#include "DecoderClient.h"
#include "MetafileTestSupport.h"

#include <QFont>
#include <QFontMetricsF>
#include <gtest/gtest.h>
#include <vector>

// What the helper draws, measured in the picture it returns.
namespace {

// The Windows GDI text-alignment values, passed as the single parameter of a SETTEXTALIGN record.
constexpr std::int16_t TaTop = 0, TaBottom = 8, TaBaseline = 24;
// The GDI SYMBOL_CHARSET value that Wingdings fonts declare.
constexpr std::uint8_t SymbolCharset = 2;

// The box around the picture's dark pixels (darker than mid-grey), empty when there are none.
QRect InkBox(const QImage& picture) {
    // A default QRect is empty, and joining an empty rect with another gives the other one, so the
    // first dark pixel starts the box.
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

// How many separate pieces the dark pixels form, touching at sides or corners.
int InkPieces(const QImage& picture) {
    // Points outside the picture count as light, so the neighbour scan below can step past any
    // edge.
    const auto dark = [&](QPoint p) { return picture.rect().contains(p) && qGray(picture.pixel(p)) < 128; };
    // One flag per pixel, indexed row by row as y * width + x; the size is widened before
    // multiplying.
    std::vector<bool> seen(static_cast<std::size_t>(picture.width()) * picture.height());
    int pieces = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (seen[y * picture.width() + x] || !dark({x, y})) continue;
            ++pieces;
            // An explicit stack rather than recursion, so a piece covering a large picture cannot
            // exhaust the call stack.
            std::vector<QPoint> pending{{x, y}};
            // Pixels are marked when pushed, so each one enters the stack at most once.
            seen[y * picture.width() + x] = true;
            while (!pending.empty()) {
                const QPoint p = pending.back();
                pending.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q = p + QPoint(dx, dy);
                        // dark(q) is tested first, so seen is only indexed for points inside the
                        // picture.
                        if (!dark(q) || seen[q.y() * picture.width() + q.x()]) continue;
                        seen[q.y() * picture.width() + q.x()] = true;
                        pending.push_back(q);
                    }
            }
        }
    return pieces;
}

// 16-bit words of a record holding bytes, padded to a whole word.
QList<std::int16_t> Words(QByteArray bytes) {
    // An odd length gets a zero byte: "H" becomes 'H', 0, which is one word.
    if (bytes.size() % 2) bytes.append('\0');
    QList<std::int16_t> words;
    // Little-endian: the bytes 0x41, 0x72 make the word 0x7241.
    for (qsizetype i = 0; i < bytes.size(); i += 2)
        words.append(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                               static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    return words;
}

QByteArray CreateFont(std::int16_t height, std::int16_t width, const QByteArray& face, std::uint8_t charset = 0) {
    // LOGFONT16 words: height, width, escapement, orientation, weight, italic/underline,
    // strikeout/charset, then two words of precision, quality and pitch. The charset goes in the
    // high byte because lfCharSet follows lfStrikeOut.
    QList<std::int16_t> fields{height, width, 0, 0, 400 /* weight */, 0, static_cast<std::int16_t>(charset << 8), 0, 0};
    // The face name needs its terminating null; Words then pads it to a whole word.
    return WmfRecord(MetaCreateFontIndirect, fields + Words(face + '\0'));
}

QByteArray TextOut(std::int16_t x, std::int16_t y, const QByteArray& text) {
    // META_TEXTOUT holds the string length, the padded string, and then y before x.
    return WmfRecord(MetaTextOut, QList<std::int16_t>{static_cast<std::int16_t>(text.size())} + Words(text) +
                                      QList<std::int16_t>{y, x});
}

class MetafileDrawing : public MetafileFixture {};

// A capital H at 100 pixels per em in a 600 x 300 frame at (100, 100), in MM_TEXT or with a window three times
// wider than high that maps the same point there: its ink against the font's own measures at that em.
TEST_F(MetafileDrawing, WmfTextHasTheSizeAndPlaceWindowsGivesIt) {
    const QFont arial(QStringLiteral("Arial"));
    QFont font = arial;
    font.setPixelSize(100);
    const QFontMetricsF metrics(font);
    const QRectF h = metrics.tightBoundingRect(QStringLiteral("H")); // around the baseline at the origin
    // lfWidth asks for an average character width, so a width of 40 scales the H horizontally by
    // 40 over Qt's average width at this em.
    const double narrowed = 40 / metrics.averageCharWidth();
    const QList<QByteArray> wideWindow{WmfRecord(MetaSetMapMode, {MmAnisotropic}), WmfRecord(MetaSetWindowOrg, {0, 0}),
                                       WmfRecord(MetaSetWindowExt, {300, 1800})};
    // Expected ink top is the baseline plus h.top(), which is negative. The baseline is at y +
    // ascent for TA_TOP, at y for TA_BASELINE and at y − descent for TA_BOTTOM.
    const struct {
        const char* Case;
        QList<QByteArray> Mapping;
        std::int16_t Width; // lfWidth
        std::int16_t Align;
        double InkWidth;
        double InkTop;
    } cases[] = {
        {"MM_TEXT, TA_TOP", {}, 0, TaTop, h.width(), 100 + metrics.ascent() + h.top()},
        {"MM_TEXT, TA_BASELINE", {}, 0, TaBaseline, h.width(), 100 + h.top()},
        {"MM_TEXT, TA_BOTTOM", {}, 0, TaBottom, h.width(), 100 - metrics.descent() + h.top()},
        {"wide window", wideWindow, 0, TaTop, h.width(), 100 + metrics.ascent() + h.top()},
        {"lfWidth 40", {}, 40, TaTop, h.width() * narrowed, 100 + metrics.ascent() + h.top()},
        {"lfWidth 120 in a wide window", wideWindow, 120, TaTop, h.width() * narrowed,
         100 + metrics.ascent() + h.top()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // In the wide window, logical x 300 must land where pixel 100 does. In the same way,
        // lfWidth 120 there is expected to give the same ink as lfWidth 40 in MM_TEXT.
        const std::int16_t x = c.Mapping.isEmpty() ? 100 : 300;
        QList<QByteArray> records = c.Mapping;
        // A negative height asks for a character height of 100, that is the em. The font is the
        // first object created, so it is selected as object 0.
        records += {CreateFont(-100, c.Width, "Arial"), WmfRecord(MetaSelectObject, {0}),
                    WmfRecord(MetaSetTextAlign, {c.Align}), TextOut(x, 100, "H")};
        const QImage picture = DecodeInDecoder(Write("text.wmf", MakeWmf(QRect(0, 0, 600, 300), 96, records)),
                                               DecoderKind::Wmf, MetafileMemoryLimit)
                                   .Image;
        const QRect ink = InkBox(picture);
        EXPECT_NEAR(ink.width(), c.InkWidth, 3);
        EXPECT_NEAR(ink.top(), c.InkTop, 3);
        // The left edge moves with the horizontal scaling only when lfWidth is set.
        EXPECT_NEAR(ink.left(), 100 + h.left() * (c.Width ? narrowed : 1), 3);
    }
}

// One character drawn by an EXTTEXTOUTW record (a UTF-16 code) or an EXTTEXTOUTA record (an 8-bit code).
QByteArray EmfCharacter(std::uint32_t record, const char* face, std::uint8_t charset, char16_t code) {
    // EXTCREATEFONTINDIRECTW fields: handle 1, then the LOGFONTW from height −100 to weight 400.
    // Charset << 24 puts it in the fourth byte of the italic/underline/strikeout/charset word.
    QList<std::int32_t> font{1, -100, 0, 0, 0, 400, charset << 24, 0};
    // lfFaceName is 32 UTF-16 units, packed two to an int32 below; null padding ends the name.
    const QString name = QString::fromLatin1(face).leftJustified(32, QChar(0));
    for (int i = 0; i < 32; i += 2)
        font.append(name[i].unicode() | name[i + 1].unicode() << 16);
    // Bounds, graphics mode and two zero scales come first, then EMRTEXT. The 8-byte header plus
    // 28 bytes, plus the 40 bytes of EMRTEXT, put the string at 76. The one character fills four
    // bytes, so the dx array starts at 80.
    const QList<std::int32_t> text{0, 0, 199, 149, 1 /* GM_COMPATIBLE */, 0,    0,  /* reference */ 20, 20, 1, 76, 0,
                                   0, 0, -1,  -1,  /* dx at */ 80,        code, 100};
    return MakeEmf(
        QRect(0, 0, 20000, 15000), QRect(0, 0, 199, 149),
        {EmfRecord(EmrExtCreateFontIndirectW, font), EmfRecord(EmrSelectObject, {1}), EmfRecord(record, text)});
}

QByteArray EmfWingdings(char16_t code) {
    return EmfCharacter(EmrExtTextOutW, "Wingdings", SymbolCharset, code);
}

QByteArray EmfAnsiWingdings(char code) {
    // Going through uint8 keeps '\xFC' as code 0xFC. A signed char converted straight would become
    // 0xFFFC.
    return EmfCharacter(EmrExtTextOutA, "Wingdings", SymbolCharset, static_cast<std::uint8_t>(code));
}

QByteArray WmfWingdings(char code) {
    return MakeWmf(QRect(0, 0, 200, 150), 96,
                   {CreateFont(-100, 0, "Wingdings", SymbolCharset), WmfRecord(MetaSelectObject, {0}),
                    TextOut(20, 20, QByteArray(1, code))});
}

// Wingdings' check mark is code 0xFC (Latin-1 "ü", three pieces of ink) and its bullet code 0x6C ("l", a thin bar).
TEST_F(MetafileDrawing, WingdingsDrawSymbolsNotLetters) {
    const struct {
        const char* Name;
        DecoderKind Kind;
        QByteArray Check, Bullet;
    } files[] = {{"wmf", DecoderKind::Wmf, WmfWingdings('\xFC'), WmfWingdings('l')},
                 {"emf", DecoderKind::Emf, EmfWingdings(0xFC), EmfWingdings('l')},
                 {"emf ansi", DecoderKind::Emf, EmfAnsiWingdings('\xFC'), EmfAnsiWingdings('l')}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        const QImage check = DecodeInDecoder(Write("check", f.Check), f.Kind, MetafileMemoryLimit).Image;
        // A check mark is one stroke, while a "ü" would give three pieces.
        EXPECT_EQ(InkPieces(check), 1);
        const QRect bullet = InkBox(DecodeInDecoder(Write("bullet", f.Bullet), f.Kind, MetafileMemoryLimit).Image);
        ASSERT_FALSE(bullet.isEmpty());
        // The Wingdings bullet is about as wide as it is high; a letter "l" would be a tall, thin
        // bar.
        EXPECT_NEAR(double(bullet.width()) / bullet.height(), 1, 0.2);
    }
}

// 8-bit text reads in the code page of the font's character set: drawn as the same character given in UTF-16.
TEST_F(MetafileDrawing, EmfAnsiTextIsDecodedByTheFontsCharacterSet) {
    // GDI's ANSI_CHARSET and RUSSIAN_CHARSET, decoded by the Windows-1252 and Windows-1251 code
    // pages.
    constexpr std::uint8_t AnsiCharset = 0, RussianCharset = 204;
    const struct {
        const char* Name;
        std::uint8_t Charset;
        char Code;
        char16_t Character;
    } cases[] = {
        {"u umlaut", AnsiCharset, '\xFC', u'\u00FC'},
        {"euro sign", AnsiCharset, '\x80', u'\u20AC'},
        {"Cyrillic De", RussianCharset, '\xC4', u'\u0414'},
        {"Latin letter", RussianCharset, 'W', u'W'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray ansi = EmfCharacter(EmrExtTextOutA, "Arial", c.Charset, static_cast<std::uint8_t>(c.Code));
        const QImage drawn = DecodeInDecoder(Write("ansi.emf", ansi), DecoderKind::Emf, MetafileMemoryLimit).Image;
        const QImage expected =
            DecodeInDecoder(Write("wide.emf", EmfCharacter(EmrExtTextOutW, "Arial", c.Charset, c.Character)),
                            DecoderKind::Emf, MetafileMemoryLimit)
                .Image;
        EXPECT_TRUE(HasInk(drawn));
        // Exact equality: the A record must draw the very same pixels as the W record.
        EXPECT_EQ(drawn, expected);
    }
}

// A 10 x 10 32-bit BI_RGB gradient drawn pixel for pixel by STRETCHDIBITS: Windows ignores the fourth byte of such
// a bitmap, here anything from 0 to 255.
TEST_F(MetafileDrawing, EmfBitmapOf32BitsWithoutAlphaIsOpaque) {
    // Steps of 25 give channel values from 0 to 225 across the 10 pixels.
    const auto rgb = [](int x, int y) { return qRgb(x * 25, y * 25, 128); };
    // 18 fields after the 8-byte header put the BITMAPINFOHEADER at 80. Its 40 bytes put the bits
    // at 120, and 10 × 10 pixels × 4 bytes make 400. The positive height of 10 marks the bits as
    // bottom-up.
    QList<std::int32_t> fields{0,
                               0,
                               9,
                               9,
                               /* destination */ 0,
                               0,
                               /* source */ 0,
                               0,
                               10,
                               10,
                               /* header at */ 80,
                               40,
                               /* bits at */ 120,
                               400,
                               0 /* DIB_RGB_COLORS */,
                               0x00CC0020 /* SRCCOPY */,
                               10,
                               10,
                               /* BITMAPINFOHEADER */ 40,
                               10,
                               10,
                               1 | 32 << 16,
                               0 /* BI_RGB */,
                               400,
                               0,
                               0,
                               0,
                               0};
    for (int row = 0; row < 10; ++row) // bottom row first
        for (int x = 0; x < 10; ++x) {
            // Bottom-up storage: the first stored row is image row 9.
            const int y = 9 - row;
            // The fourth byte varies per pixel, for example (9·7 + 9·31) % 256 = 86 at (9, 9).
            fields.append(
                static_cast<std::int32_t>((rgb(x, y) & 0xffffff) | std::uint32_t((x * 7 + y * 31) % 256) << 24));
        }
    // A 1000 × 1000 frame in hundredths of a millimetre; the inclusive bounds 0..9 give a 10-pixel
    // side.
    const QImage picture = DecodeInDecoder(Write("bitmap.emf", MakeEmf(QRect(0, 0, 1000, 1000), QRect(0, 0, 9, 9),
                                                                       {EmfRecord(EmrStretchDiBits, fields)})),
                                           DecoderKind::Emf, MetafileMemoryLimit)
                               .Image;
    ASSERT_EQ(picture.size(), QSize(10, 10));
    int wrong = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const QRgb want = rgb(x, y);
            // A pixel counts as wrong when its red, green and blue differences add up to more than
            // 6.
            if (std::abs(qRed(pixel) - qRed(want)) + std::abs(qGreen(pixel) - qGreen(want)) +
                    std::abs(qBlue(pixel) - qBlue(want)) >
                6) {
                ++wrong;
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << std::hex << pixel << " for " << want;
            }
        }
    EXPECT_EQ(wrong, 0);
}

} // namespace
