#pragma once

#include "PictureImages.h"
#include "PixelSource.h"
#include "VectorDrawing.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>
#include <stop_token>

// A loaded picture: 32-bit pixels (QImage::Format_RGB32), white where the file is transparent, or, for a JPEG shown
// as stored and a PDF page, a source that decodes or draws them when they are asked for.
struct LoadedPicture {
    QImage Image;
    // The JPEG file of the pixels, when printing may copy its blocks instead (see JpegBlocks).
    QByteArray JpegFile;
    // Set in place of Image.
    std::shared_ptr<PixelSource> Held = nullptr;
    // Set beside Image or Held for a drawing (PDF, SVG, EMF, WMF), which is shown and printed from it.
    std::shared_ptr<const VectorDrawing> Drawing = nullptr;
    // In points, for a picture drawn to a physical size (PDF, SVG); empty for one made of pixels.
    QSizeF TrueSize = {};
    // The PNG file of the pixels, when printing may copy its compressed rows instead (see PngBands).
    QByteArray PngFile = {};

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
// Every format but JPEG, BMP, ICO and PDF is read by the decoder program (see DecoderClient), which a stop
// request ends at once.
// Raises PictureError for any other extension, damaged or unsupported content, a picture over the limit, a fault
// of the decoder program, or a stop request that ended it ("cancelled").
LoadedPicture LoadPictureFile(const QString& path, std::int64_t memoryLimit = PictureMemoryLimit(),
                              std::stop_token stop = {});
LoadedPicture LoadPictureFile(const QString& path, const PageChoice& page,
                              std::int64_t memoryLimit = PictureMemoryLimit(), std::stop_token stop = {},
                              LoadFor purpose = LoadFor::Showing);

// The whole file; PictureError when it cannot be read or is larger than memoryLimit.
QByteArray ReadPictureBytes(const QString& path, std::int64_t memoryLimit);
