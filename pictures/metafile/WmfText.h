#pragma once

#include "WmfApi.h"
#include <QFont>
#include <QFontMetricsF>
#include <QString>

// Fonts are set up at this pixel size and scaled to the size a record asks for, so that sizes keep their
// fractions and measures agree with drawing.
inline constexpr double FontReferencePixels = 1000;

// The Qt font for a metafile font, at the reference size.
QFont FontOf(const wmfFont* font);

// What one unit of the player's font height stands for in the font at the reference size: its em when the
// file's height is negative, its whole cell (ascent and descent) when positive, as Windows reads the height.
double HeightUnits(const wmfFont* font, const QFontMetricsF& metrics);

// Whether the file left the font's width at zero: the font keeps its own shape at its height.
bool NaturalWidth(const wmfFont* font);

// What one unit of the player's font width stands for: the average character width of a font whose width is set,
// the height's unit for one at its natural width.
double WidthUnits(const wmfFont* font, const QFontMetricsF& metrics);

// A record's 8-bit text, decoded by the font's character set.
QString DecodeText(const char* text, const wmfFont* font);

// The player's measure of text: its width in units of the font's width, which the player multiplies by its
// height and its width-to-height ratio.
float TextWidth(wmfAPI* api, wmfFont* font, char* text);
