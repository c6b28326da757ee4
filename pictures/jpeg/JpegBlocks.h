#pragma once

#include "HugePages.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>
#include <vector>

struct jpeg_decompress_struct;

// Whether a JPEG file, its header read, can be printed by copying its blocks: 8-bit YCbCr or grey, shown as stored
// (a file turned by its Exif orientation is not, and its pixels are printed instead).
bool CanCopyJpegBlocks(const jpeg_decompress_struct& header, int exifOrientation);

// Writes the parts of a JPEG picture that pages show as JPEG files of their own, from the file's blocks, without
// decoding pixels or compressing them again: a part decodes to exactly the pixels of the whole.
class JpegPartWriter {
public:
    virtual ~JpegPartWriter() = default;
    virtual bool Grey() const = 0;
    // The part of the picture to write for share: JpegPartAroundShare.
    virtual QRect PartAround(const QRect& share) const = 0;
    // The area of the picture that the file of part shows: the part, and the MCUs beside it that the file may carry
    // and that the page clips away.
    virtual QRect ShownArea(const QRect& part) const = 0;
    // The JPEG files of parts that PartAround gave, in their order. lastOfTheirRows tells that no part of the same
    // rows of the picture is asked later. Raises PictureError when the file fails to decode.
    virtual std::vector<QByteArray> Parts(const std::vector<QRect>& parts, bool lastOfTheirRows = false) = 0;
};

// The block-aligned part of a picture of that size to write for share, in MCUs of mcu: one MCU row or column at most
// beyond each edge of share. Where share does not end at the picture's edge, the part keeps at least one pixel more,
// because a decoder smooths colour from the neighbouring pixel and share must decode unchanged.
QRect JpegPartAroundShare(const QRect& share, const QSize& mcu, const QSize& picture);

// Memory for the rows of DCT blocks that a JpegBlocks reader holds, lent to it whole and given back when it ends, so
// that the next print does not fault in and clear as much fresh memory again. It keeps what its last reader held at
// most (one band of sheets), in huge pages where the system allows. Its rows serve smaller ones too, so that a small
// picture printed between (a poster's assembly map) leaves them for the next print; it lets them go when larger rows
// are asked for.
class JpegRowMemory {
public:
    // Makes sure that count rows of the given size in bytes can be taken, mapping the rows that are not spare at once
    // and having their pages faulted in ahead of their use.
    void Reserve(std::size_t count, std::size_t bytes);
    // A row of the given size in bytes, spare or new; its contents are undefined.
    char* Take(std::size_t bytes);
    void Give(char* row);
    std::int64_t SpareBytes() const;

private:
    // Starts over when rows larger than those held are asked for.
    void UseRowsOf(std::size_t bytes);
    std::size_t RowStep() const; // a row's bytes, aligned
    void NewSlab(std::size_t bytes, bool prefault);

    std::vector<HugePageMapping> Slabs;
    std::size_t SlabUsed = 0; // bytes of the last slab handed out
    std::size_t RowBytes = 0;
    std::vector<char*> Spare;
};

// The DCT blocks of a JPEG file, read band by band in one pass from the top. Any part of the picture can be written
// as a JPEG file of its own by copying blocks, without decoding or compressing pixels: the part decodes to exactly
// the pixels of the whole. Only the block rows of the part asked last are held, so memory follows the height of the
// parts, not the size of the picture; a part above those rows reads the file again, from the top or, in a file with
// restart markers, from the last restart point above it. A part whose rows do not fit in memory together streams
// through a few rows at a time; the next part of the same rows then reads them again, unless it was asked with them.
class JpegBlocks : public JpegPartWriter {
public:
    // Reads the header of file, which CanCopyJpegBlocks accepted; raises PictureError when that fails. The rows held
    // (with the coefficients libjpeg keeps of a progressive file) stay within memoryLimit. The reader borrows the
    // contents of rowMemory, when given, until it ends.
    JpegBlocks(const QByteArray& file, std::int64_t memoryLimit, std::shared_ptr<JpegRowMemory> rowMemory = nullptr);
    ~JpegBlocks() override;
    JpegBlocks(const JpegBlocks&) = delete;
    JpegBlocks& operator=(const JpegBlocks&) = delete;

    bool Grey() const override;

    QRect PartAround(const QRect& share) const override;
    QRect ShownArea(const QRect& part) const override { return part; }

    // The JPEG file of part, a rectangle of the picture whose left and top lie on block boundaries. Raises
    // PictureError when the file fails to decode or even one row of blocks would exceed the memory limit.
    QByteArray Part(const QRect& part);
    // The JPEG files of parts, in their order. Consecutive parts of the same block rows are written in one pass over
    // them, each on a thread of its own while the rows are read, so that they are read once; the files are the same
    // as Part gives for each. lastOfTheirRows tells that no part of these rows is asked later: then their rows
    // stream through a few at a time, however many fit, and are not held for the next call.
    std::vector<QByteArray> Parts(const std::vector<QRect>& parts, bool lastOfTheirRows = false) override;

    // The most bytes of block rows held at once so far.
    std::int64_t PeakRowBytes() const;

private:
    struct Reader;
    std::unique_ptr<Reader> Source;
};
