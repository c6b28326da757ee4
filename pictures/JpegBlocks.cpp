/*
 * Reads a JPEG's DCT coefficients once and writes rectangles of them as standalone JPEG files. A
 * Reader keeps the file bytes, the decompressor and its block arrays alive together. PartAround
 * widens a requested share to MCU boundaries with a margin. Part then creates a fresh compressor
 * with the source's critical parameters, copies the MCU-aligned blocks into new virtual arrays and
 * emits the file into a buffer libjpeg allocates. Errors that libjpeg raises come back through
 * setjmp as false and become PictureError.
 */
#include "JpegBlocks.h"

#include "JpegLib.h"
#include "PictureFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The setjmp sits in its own small function so a libjpeg error jumps back here and yields false
// instead of leaving the constructor mid-call.
bool ReadBlocks(JpegDecompressor* jpeg, jvirt_barray_ptr** blocks) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    *blocks = jpeg_read_coefficients(&jpeg->Info);
    return true;
}

int RoundUp(int value, int unit) {
    return (value + unit - 1) / unit * unit;
}

// Writes the blocks of part into a new file at *buffer (malloc'ed by libjpeg; the caller frees it).
bool WritePart(JpegCompressor* out, jpeg_decompress_struct* source, jvirt_barray_ptr* sourceBlocks, const QRect* part,
               unsigned char** buffer, unsigned long* size) {
    if (setjmp(out->Errors.Jump)) return false;
    jpeg_create_compress(&out->Info);
    jpeg_mem_dest(&out->Info, buffer, size);
    // Copies quantization tables, sampling factors and colour space, so the copied coefficients
    // decode the same in the new file.
    jpeg_copy_critical_parameters(source, &out->Info);
    out->Info.image_width = static_cast<JDIMENSION>(part->width());
    out->Info.image_height = static_cast<JDIMENSION>(part->height());
    // Huffman tables made for the part: a few per cent smaller than the whole file's, for one more pass in memory.
    out->Info.optimize_coding = TRUE;

    // One MCU in pixels: 4:2:0 colour has maximum factors of 2, giving 16×16; grey gives 8×8.
    const int mcuWidth = source->max_h_samp_factor * DCTSIZE;
    const int mcuHeight = source->max_v_samp_factor * DCTSIZE;
    // The part's arrays hold whole MCUs, as the whole picture's do.
    const int mcuColumns = RoundUp(part->width(), mcuWidth) / mcuWidth;
    const int mcuRows = RoundUp(part->height(), mcuHeight) / mcuHeight;
    jvirt_barray_ptr partBlocks[MAX_COMPONENTS];
    for (int c = 0; c < source->num_components; ++c) {
        const jpeg_component_info& component = source->comp_info[c];
        partBlocks[c] =
            out->Info.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&out->Info), JPOOL_IMAGE, TRUE,
                                               static_cast<JDIMENSION>(mcuColumns * component.h_samp_factor),
                                               static_cast<JDIMENSION>(mcuRows * component.v_samp_factor),
                                               static_cast<JDIMENSION>(component.v_samp_factor));
    }
    // The TRUE pre-zero flag above makes every block not copied below an all-zero block.
    out->Info.mem->realize_virt_arrays(reinterpret_cast<j_common_ptr>(&out->Info));

    for (int c = 0; c < source->num_components; ++c) {
        const jpeg_component_info& component = source->comp_info[c];
        // Part's left and top must lie on MCU boundaries: left 32 in 16-pixel MCUs starts at luma
        // block 4 and chroma block 2.
        const int firstColumn = part->left() / mcuWidth * component.h_samp_factor;
        const int firstRow = part->top() / mcuHeight * component.v_samp_factor;
        // The source's arrays are also padded to whole MCUs, so these are the block counts that
        // can be read.
        const int sourceColumns = RoundUp(static_cast<int>(component.width_in_blocks), component.h_samp_factor);
        const int sourceRows = RoundUp(static_cast<int>(component.height_in_blocks), component.v_samp_factor);
        const int columns = mcuColumns * component.h_samp_factor, rows = mcuRows * component.v_samp_factor;
        // At the picture's right edge fewer source columns remain than the part holds; the rest
        // stay zero.
        const int copied = std::min(columns, sourceColumns - firstColumn);
        for (int row = 0; row < rows && firstRow + row < sourceRows; ++row) {
            JBLOCKARRAY to = out->Info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&out->Info),
                                                               partBlocks[c], static_cast<JDIMENSION>(row), 1, TRUE);
            JBLOCKARRAY from = source->mem->access_virt_barray(reinterpret_cast<j_common_ptr>(source), sourceBlocks[c],
                                                               static_cast<JDIMENSION>(firstRow + row), 1, FALSE);
            std::memcpy(to[0], from[0] + firstColumn, static_cast<std::size_t>(copied) * sizeof(JBLOCK));
        }
    }
    // With optimize_coding set, finishing makes the extra pass that builds the Huffman tables
    // before writing.
    jpeg_write_coefficients(&out->Info, partBlocks);
    jpeg_finish_compress(&out->Info);
    return true;
}

} // namespace

// Copying blocks cannot turn the picture, so only Exif orientation 1 qualifies, and only 8-bit
// YCbCr or grey.
bool CanCopyJpegBlocks(const jpeg_decompress_struct& header, int exifOrientation) {
    const bool colour = header.jpeg_color_space == JCS_YCbCr && header.num_components == 3;
    const bool grey = header.jpeg_color_space == JCS_GRAYSCALE && header.num_components == 1;
    return exifOrientation == 1 && header.data_precision == 8 && (colour || grey);
}

struct JpegBlocks::Reader {
    QByteArray File; // libjpeg may read from it until the blocks are complete
    JpegDecompressor Jpeg;
    jvirt_barray_ptr* Blocks = nullptr;
};

JpegBlocks::JpegBlocks(const QByteArray& file, std::int64_t memoryLimit) : Source(std::make_unique<Reader>()) {
    Source->File = file;
    if (!ReadJpegHeader(&Source->Jpeg, &Source->File, memoryLimit) || !ReadBlocks(&Source->Jpeg, &Source->Blocks))
        throw PictureError(Source->Jpeg.Errors.Message);
}

JpegBlocks::~JpegBlocks() = default;

bool JpegBlocks::Grey() const {
    return Source->Jpeg.Info.num_components == 1;
}

QRect JpegBlocks::PartAround(const QRect& share) const {
    const jpeg_decompress_struct& info = Source->Jpeg.Info;
    const int mcuWidth = info.max_h_samp_factor * DCTSIZE, mcuHeight = info.max_v_samp_factor * DCTSIZE;
    // Back to the block boundary before the pixel left of share, on to the one after the pixel right of it.
    auto start = [](int first, int unit) { return first == 0 ? 0 : (first - 1) / unit * unit; };
    // Share right 40 ends at 48, keeping pixels 41 to 47; right 47 ends at 64 so pixel 48 is kept;
    // both are clamped to the picture.
    auto end = [](int last, int unit, int size) { return std::min(size, (last + 1) / unit * unit + unit); };
    const int left = start(share.left(), mcuWidth), top = start(share.top(), mcuHeight);
    return QRect(QPoint(left, top), QPoint(end(share.right(), mcuWidth, static_cast<int>(info.image_width)) - 1,
                                           end(share.bottom(), mcuHeight, static_cast<int>(info.image_height)) - 1));
}

QByteArray JpegBlocks::Part(const QRect& part) const {
    JpegCompressor out;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool written = WritePart(&out, &Source->Jpeg.Info, Source->Blocks, &part, &buffer, &size);
    // The bytes are copied out before the libjpeg buffer is freed, which happens even after a
    // failure that allocated it.
    QByteArray file =
        written ? QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size)) : QByteArray();
    std::free(buffer);
    if (!written) throw PictureError(out.Errors.Message);
    return file;
}
