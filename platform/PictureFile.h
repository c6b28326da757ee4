#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <stdexcept>

// Raised when a picture file cannot be loaded; the message says why (for tests and diagnostics only).
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decoded picture: 32-bit pixels (QImage::Format_RGB32), white where the file is transparent.
struct LoadedPicture {
    QImage Image;
};

// The largest 32-bit bitmap, in bytes, that a picture may need: a quarter of the machine's physical memory.
std::int64_t PictureMemoryLimit();

// Loads a JPEG, BMP, ICO, EMF or WMF file, chosen by the extension of its name (any letter case).
// Raises PictureError for any other extension, damaged or unsupported content, or a picture over the limit.
LoadedPicture LoadPictureFile(const QString& path, std::int64_t memoryLimit = PictureMemoryLimit());
