#include "JpegEncoder.h"

#include "JpegLib.h"

#include <QImage>
#include <cstdlib>

namespace {

// The file libjpeg writes into memory that it allocates with malloc, as it grows.
struct MemoryOutput {
    MemoryOutput() = default;
    MemoryOutput(const MemoryOutput&) = delete;
    MemoryOutput& operator=(const MemoryOutput&) = delete;
    ~MemoryOutput() { std::free(Bytes); }

    unsigned char* Bytes = nullptr;
    unsigned long Size = 0;
};

// Runs under the jump point, so it holds no object with a destructor.
bool Encode(JpegCompressor* jpeg, const QImage* pixels, int quality, MemoryOutput* output) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg_create_compress(&jpeg->Info);
    jpeg_mem_dest(&jpeg->Info, &output->Bytes, &output->Size);
    jpeg->Info.image_width = static_cast<JDIMENSION>(pixels->width());
    jpeg->Info.image_height = static_cast<JDIMENSION>(pixels->height());
    jpeg->Info.input_components = 4;
    jpeg->Info.in_color_space = JpegRgb32Space;
    jpeg_set_defaults(&jpeg->Info);
    jpeg_set_quality(&jpeg->Info, quality, TRUE);
    jpeg_start_compress(&jpeg->Info, TRUE);
    while (jpeg->Info.next_scanline < jpeg->Info.image_height) {
        // libjpeg only reads the rows it is given.
        JSAMPROW row = const_cast<JSAMPLE*>(pixels->constScanLine(static_cast<int>(jpeg->Info.next_scanline)));
        jpeg_write_scanlines(&jpeg->Info, &row, 1);
    }
    jpeg_finish_compress(&jpeg->Info);
    return true;
}

} // namespace

QByteArray EncodedJpeg(const QImage& image, int quality) {
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull()) return {};
    MemoryOutput output;
    JpegCompressor jpeg;
    if (!Encode(&jpeg, &pixels, quality, &output)) return {};
    return QByteArray(reinterpret_cast<const char*>(output.Bytes), static_cast<qsizetype>(output.Size));
}
