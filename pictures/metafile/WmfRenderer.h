#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// Draws a Windows metafile: played by libwmf's player through a device layer that paints with Qt.
// Raises MetafileFailure when the file is refused.
QImage RenderWmf(const QByteArray& file, std::int64_t memoryLimit);
