#pragma once

#include <QByteArrayView>

// What Qt's image readers do not tell about a file: the Exif orientation a PNG or WebP file carries, and whether
// a GIF file holds the whole of its first frame (Qt shows a cut one as far as it goes).

// The orientation (1 to 8) of the eXIf chunk of a PNG file; 1 (as stored) when there is none or it is damaged.
int PngOrientation(QByteArrayView file);

// The orientation (1 to 8) of the EXIF chunk of a WebP file; 1 (as stored) when there is none or it is damaged.
int WebpOrientation(QByteArrayView file);

// True when the blocks of a GIF file up to the end of its first image's data all lie inside the file.
bool GifFirstFrameComplete(QByteArrayView file);
