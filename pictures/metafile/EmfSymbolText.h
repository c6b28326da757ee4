#pragma once

#include <QByteArray>

// The converter draws the text of Wingdings and Webdings as the letters of its codes, in whatever font stands in
// for them. In records that tile the bytes, this rewrites the text drawn in those fonts to the Unicode symbols
// that stand for the codes (see SymbolFonts.h), and the fonts to one that has them. A symbol outside Unicode's
// first plane becomes a white square, as the text keeps its length.
void MapDingbatText(QByteArray& records);
