#pragma once

#include <QByteArrayView>
#include <QImage>

// The orientation (1 to 8) recorded in the payload of an APP1 Exif segment; 1 (as stored) when the segment is not
// Exif, records none or is damaged.
int ExifOrientation(QByteArrayView segment);

// The orientation (1 to 8) in the first directory of a TIFF structure: a TIFF file, or Exif data after its header.
// 1 (as stored) when it records none or is damaged.
int TiffOrientation(QByteArrayView tiff);

// The image turned and mirrored so that it shows upright, for an Exif orientation of 1 to 8; orientations 5 to 8
// swap width and height.
QImage OrientedByExif(const QImage& image, int orientation);
