#pragma once

#include <QString>

// Writes a photo-like picture (smooth shading, edges and grain) of width x height pixels as a JPEG file of quality
// 90, as a camera or a scanner would, without holding the whole picture in memory.
void WritePhotoJpeg(const QString& path, int width, int height);
