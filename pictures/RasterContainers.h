#pragma once

#include <QByteArrayView>

// What Qt's image readers do not tell about a file: the Exif orientation a PNG or WebP file carries.

// The orientation (1 to 8) of the eXIf chunk of a PNG file; 1 (as stored) when there is none or it is damaged.
int PngOrientation(QByteArrayView file);

// The orientation (1 to 8) of the EXIF chunk of a WebP file; 1 (as stored) when there is none or it is damaged.
int WebpOrientation(QByteArrayView file);
