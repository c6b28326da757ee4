#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// Decodes a WebP file held in memory into an RGB32 image, turned upright by its Exif orientation, transparent parts
// white: a still picture with libwebp, the first frame of an animation with Qt's reader, which composes it on the
// canvas. Raises PictureError for a damaged or unsupported file and, before decoding, for a picture whose 32-bit
// bitmap would exceed memoryLimit (Qt's image is held to it too) or an animation whose canvas would, counted twice.
QImage DecodeWebp(const QByteArray& file, std::int64_t memoryLimit);

// Qt's limit on the images its readers allocate is process-wide: held at a picture's memory limit while one of
// these lives, for one read, and put back after.
class ImageReaderAllocationLimit {
public:
    explicit ImageReaderAllocationLimit(std::int64_t bytes);
    ~ImageReaderAllocationLimit();
    ImageReaderAllocationLimit(const ImageReaderAllocationLimit&) = delete;
    ImageReaderAllocationLimit& operator=(const ImageReaderAllocationLimit&) = delete;

private:
    int Previous;
};
