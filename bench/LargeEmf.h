#pragma once

#include <QString>

// Writes an enhanced metafile whose frame gives width x height pixels (on a reference device of one pixel per
// millimetre), drawing coloured bands and a grid of rectangles across it, as a chart or a plan would.
void WriteLargeEmf(const QString& path, int width, int height);
