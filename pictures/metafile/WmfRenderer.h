#pragma once

#include "Picture.h"

#include <QByteArray>
#include <cstdint>

// Draws a Windows metafile: played by libwmf's player through a device layer that paints with Qt, on the picture
// and on a PDF page at once. Raises MetafileFailure when the file is refused.
MetafileDrawing RenderWmf(const QByteArray& file, std::int64_t memoryLimit);
