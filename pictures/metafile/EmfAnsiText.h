#pragma once

#include <QByteArray>

// The converter reads the 8-bit text of EXTTEXTOUTA records as UTF-8, so that characters above 127 vanish. This
// turns each such record into its Unicode twin (EXTTEXTOUTW): the text decoded in the character set of the font it
// is drawn in, a symbol font's text kept as its codes for MapDingbatText. Records whose decoded text would not keep
// one character per byte (double-byte code pages) are left as they are.
QByteArray WidenAnsiText(const QByteArray& records);
