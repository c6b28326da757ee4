#pragma once

#include <QString>

// Writes a photo-like picture (smooth shading, edges and grain) of width x height pixels as a JPEG file of the given
// quality, as a camera or a scanner would, row by row: only a few rows are ever held, whatever the picture's size.
// restartRows, when not 0, puts a restart marker after every so many MCU rows, as some cameras and stitchers do.
void WritePhotoJpeg(const QString& path, int width, int height, int quality = 90, int restartRows = 0);
