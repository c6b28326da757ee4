#pragma once

#include <QByteArray>
#include <QRect>
#include <memory>

struct jpeg_decompress_struct;

// Whether a JPEG file, its header read, can be printed by copying its blocks: 8-bit YCbCr or grey, shown as stored
// (a file turned by its Exif orientation is not, and its pixels are printed instead).
bool CanCopyJpegBlocks(const jpeg_decompress_struct& header, int exifOrientation);

// The DCT blocks of a JPEG file, read once. Any part of the picture can then be written as a JPEG file of its own by
// copying blocks, without decoding or compressing pixels: the part decodes to exactly the pixels of the whole.
class JpegBlocks {
public:
    // Reads the blocks of file, which CanCopyJpegBlocks accepted; raises PictureError when that fails.
    JpegBlocks(const QByteArray& file, std::int64_t memoryLimit);
    ~JpegBlocks();
    JpegBlocks(const JpegBlocks&) = delete;
    JpegBlocks& operator=(const JpegBlocks&) = delete;

    bool Grey() const;

    // The block-aligned part of the picture to write for share (inside the picture): one block row or column at
    // most beyond each edge of share. Where share does not end at the picture's edge, the part keeps at least one
    // pixel more, because a decoder smooths colour from the neighbouring pixel and share must decode unchanged.
    QRect PartAround(const QRect& share) const;

    // The JPEG file of part, a rectangle of the picture whose left and top lie on block boundaries.
    QByteArray Part(const QRect& part) const;

private:
    struct Reader;
    std::unique_ptr<Reader> Source;
};
