#pragma once

#include "PixelSource.h"
#include "VectorDrawing.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <stop_token>

// Raised when a picture file cannot be loaded; the message says why (for tests and diagnostics only).
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A loaded picture: 32-bit pixels (QImage::Format_RGB32), white where the file is transparent, or, for a JPEG shown
// as stored, a source that decodes them when they are asked for.
struct LoadedPicture {
    QImage Image;
    // The JPEG file of the pixels, when printing may copy its blocks instead (see JpegBlocks).
    QByteArray JpegFile;
    // Set in place of Image.
    std::shared_ptr<PixelSource> Held = nullptr;
    // Set beside Image for a drawing (PDF, SVG, EMF, WMF), which is shown and printed from it.
    std::shared_ptr<const VectorDrawing> Drawing = nullptr;
    // In points, for a picture drawn to a physical size (PDF, SVG); empty for one made of pixels.
    QSizeF TrueSize = {};

    QSize Size() const { return Held ? Held->Size() : Image.size(); }
};

// Which page of a document to load, from 0, and the password that opens the document (empty for none).
struct PageChoice {
    int PageIndex = 0;
    QByteArray Password;
};

// The largest 32-bit bitmap, in bytes, that a picture may need: a quarter of the machine's physical memory.
std::int64_t PictureMemoryLimit();

// True when the name's extension (any letter case) is that of a kind of picture LoadPictureFile reads.
bool IsPictureFileName(const QString& path);

// Loads a JPEG, BMP, ICO, EMF, WMF, PNG, GIF, TIFF, WebP, SVG, HEIF or PDF file, chosen by the extension of its name
// (any letter case); of a PDF document the first page, unless another is chosen (other kinds have one page only).
// Raises PictureError for any other extension, damaged or unsupported content, or a picture over the limit.
// A decoder may give up once stop is requested (raising PictureError); one that cannot simply finishes.
LoadedPicture LoadPictureFile(const QString& path, std::int64_t memoryLimit = PictureMemoryLimit(),
                              std::stop_token stop = {});
LoadedPicture LoadPictureFile(const QString& path, const PageChoice& page,
                              std::int64_t memoryLimit = PictureMemoryLimit(), std::stop_token stop = {});

// The whole file; PictureError when it cannot be read or is larger than memoryLimit.
QByteArray ReadPictureBytes(const QString& path, std::int64_t memoryLimit);

// For the decoders: a new image of width x height pixels in the given 32-bit format. Raises PictureError for a
// size that is zero or negative or whose bitmap would exceed memoryLimit, checked before anything is allocated.
QImage NewPictureImage(std::int64_t width, std::int64_t height, QImage::Format format, std::int64_t memoryLimit);

// For the decoders: raises PictureError unless a width x height 32-bit bitmap is a valid size within memoryLimit.
void CheckPictureSize(std::int64_t width, std::int64_t height, std::int64_t memoryLimit);

// For the decoders: composites an ARGB32 image over white (the paper) and returns it as RGB32.
QImage FlattenOverWhite(QImage image);
