#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// Windows' symbol fonts draw a glyph for each byte of text. Symbol has a font here of the same measures and code
// page; Wingdings and Webdings have none, so their text is mapped to the Unicode characters that stand for their
// glyphs and drawn in a font that has many of them.
enum class SymbolFont { Symbol, Wingdings, Webdings };

// The symbol font of that face name, if it is one.
std::optional<SymbolFont> SymbolFontNamed(QStringView face);

// The character that stands for a code of Wingdings or Webdings: a white square for a code that has no Unicode
// character known here, a space for a control code.
char32_t DingbatCharacter(SymbolFont font, std::uint8_t code);

// The characters to draw for the bytes of text in the font: Symbol's own codes, the others' DingbatCharacter.
QString SymbolText(SymbolFont font, QByteArrayView text);

// The family here to draw them in.
QString SymbolFamily(SymbolFont font);
