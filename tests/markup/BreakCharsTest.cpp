/*
 * Checks that Windows1251Code inverts the windows-1251 code page and that BreakAfterChars and
 * BreakBeforeChars sort a table of characters as expected. The code-page test decodes each single
 * byte with Qt's decoder and requires the result to map back to that same byte.
 */
#include "BreakChars.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

TEST(Windows1251, EveryCodeMapsBackFromItsCharacter) {
    QStringDecoder decoder("windows-1251");
    ASSERT_TRUE(decoder.isValid()) << "Qt was built without this code page";
    for (int code = 0; code < 256; ++code) {
        if (code == 0x98) continue; // unassigned
        const char byte = static_cast<char>(code);
        const QString decoded = decoder.decode(QByteArrayView(&byte, 1));
        // Each byte must decode to exactly one UTF-16 unit; otherwise decoded[0] would test the
        // wrong character.
        ASSERT_EQ(decoded.size(), 1) << code;
        EXPECT_EQ(Windows1251Code(decoded[0]), std::optional<std::uint8_t>(code)) << code;
    }
    // Characters with no byte in the code page must give an empty optional, including U+0098,
    // whose byte is skipped above.
    for (const char16_t outside : {u'Ä', u'中', u'\u0098', u'\u0460'})
        EXPECT_FALSE(Windows1251Code(QChar(outside)));
}

TEST(BreakChars, ClassifyByWindows1251Code) {
    // After and Before give the expected membership in each set; a character may be in neither.
    const struct {
        char16_t Char;
        bool After;
        bool Before;
    } cases[] = {
        {u' ', true, false},  {u'!', true, false},   {u')', true, false},      {u',', true, false},
        {u'/', true, false},  {u':', true, false},   {u'?', true, false},      {u'\\', true, false},
        {u']', true, false},  {u'}', true, false},   {u'#', false, true},      {u'%', false, true},
        {u'&', false, true},  {u'(', false, true},   {u'[', false, true},      {u'^', false, true},
        {u'_', false, true},  {u'{', false, true},   {u'~', false, true},      {u'«', false, true},
        {u'»', false, true},  {u'–', false, true},   {u'—', false, true},      {u'№', false, true},
        {u'Ё', false, true},  {u'ё', false, true},   {u'\u00A0', false, true}, {u'"', false, false},
        {u'$', false, false}, {u'\'', false, false}, {u'0', false, false},     {u'@', false, false},
        {u'|', false, false}, {u'\n', false, false}, {u'a', false, false},     {u'Ж', false, false},
        {u'я', false, false}, {u'Ь', false, false},  {u'Ä', false, false},     {u'中', false, false},
    };
    for (const auto& c : cases) {
        // The code point is printed on failure because many of these characters do not print
        // readably.
        EXPECT_EQ(BreakAfterChars.Contains(QChar(c.Char)), c.After) << static_cast<int>(c.Char);
        EXPECT_EQ(BreakBeforeChars.Contains(QChar(c.Char)), c.Before) << static_cast<int>(c.Char);
    }
}

} // namespace
