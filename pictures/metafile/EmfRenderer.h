#pragma once

#include "Picture.h"

#include <QByteArray>
#include <cstdint>

// Draws an enhanced metafile: converted to SVG by libemf2svg, the SVG drawn by librsvg with cairo on the picture and
// on a PDF page. Raises MetafileFailure when the file is refused, PictureError when its drawing cannot be written.
MetafileDrawing RenderEmf(const QByteArray& file, std::int64_t memoryLimit);
