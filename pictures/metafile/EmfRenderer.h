#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// Draws an enhanced metafile: converted to SVG by libemf2svg, the SVG drawn by librsvg with cairo.
// Raises MetafileFailure when the file is refused.
QImage RenderEmf(const QByteArray& file, std::int64_t memoryLimit);
