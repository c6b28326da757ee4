#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// Windows' symbol fonts draw a glyph for each byte of text. Symbol has a font here of the same measures and code
// page; Wingdings and Webdings have none, so their text is mapped to the Unicode characters that stand for their
// glyphs and drawn in a font that has many of them.
enum class SymbolFont { Symbol, Wingdings, Webdings };

// The symbol font of that face name, if it is one.
std::optional<SymbolFont> SymbolFontNamed(QStringView face);

// The characters to draw for the bytes of text in the font: Symbol's own codes; for the others a white square for
// a code that has no Unicode character known here, a space for a control code.
QString SymbolText(SymbolFont font, QByteArrayView text);

// The family here to draw them in.
QString SymbolFamily(SymbolFont font);
