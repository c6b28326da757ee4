#pragma once

#include <QByteArrayView>
#include <QSize>
#include <optional>

// What the image readers do not tell about a file: the Exif orientation a PNG or WebP file carries, and the canvas of
// an animated WebP file before anything is decoded.

// The orientation (1 to 8) of the eXIf chunk of a PNG file; 1 (as stored) when there is none or it is damaged.
int PngOrientation(QByteArrayView file);

// The orientation (1 to 8) of the EXIF chunk of a WebP file; 1 (as stored) when there is none or it is damaged.
int WebpOrientation(QByteArrayView file);

// The canvas of an animated WebP file (its VP8X chunk), which every frame is drawn on; none for a still file or one
// too short to hold it.
std::optional<QSize> WebpAnimationCanvas(QByteArrayView file);
