#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <cstdint>

// An enhanced metafile checked before the converter sees it: a header that makes sense, records that tile the
// file up to the end record, and something the converter can draw.
struct EmfFile {
    QByteArray Records; // the file up to its declared end
    QRectF Frame;       // the picture's area, in pixels of the reference device the file was made for
    QSize Size;         // the picture's size in pixels
};

// Raises MetafileFailure: Damaged for a broken file, Unsupported for one that draws with EMF+ records only,
// TooLarge for a picture beyond the memory limit.
EmfFile ReadEmf(const QByteArray& file, std::int64_t memoryLimit);
