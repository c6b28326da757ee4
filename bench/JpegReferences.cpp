/*
 * Calls libjpeg directly for two reference measurements: a whole-image decode into a QImage and a
 * lossless rewrite at the coefficient level. Files are opened through an owning handle that throws
 * when fopen fails and closes the file when it leaves scope. Decoding errors go to libjpeg's
 * standard error manager, which ends the process instead of throwing.
 */
#include "JpegReferences.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>

namespace {

struct File {
    explicit File(const QString& path, const char* mode) : Handle(std::fopen(path.toLocal8Bit().constData(), mode)) {
        if (!Handle) throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~File() { std::fclose(Handle); }
    FILE* Handle;
};

} // namespace

void DecodeJpeg(const QString& path, QImage& into, int denominator) {
    File file(path, "rb");
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.Handle);
    jpeg_read_header(&info, TRUE);
    // Four bytes per pixel, in blue, green, red and filler order, so each scanline is decoded
    // straight into the RGB32 image's own row without conversion.
    info.out_color_space = JCS_EXT_BGRX;
    info.scale_num = 1;
    // With a denominator of 8, a 4000 x 3000 file decodes to 500 x 375.
    info.scale_denom = static_cast<unsigned>(denominator);
    jpeg_start_decompress(&info);
    const QSize size(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (into.size() != size || into.format() != QImage::Format_RGB32) into = QImage(size, QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = into.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

void TranscodeJpeg(const QString& path, const QString& output) {
    File in(path, "rb"), out(output, "wb");
    jpeg_decompress_struct source{};
    jpeg_compress_struct target{};
    jpeg_error_mgr errors{};
    source.err = target.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&source);
    jpeg_create_compress(&target);
    jpeg_stdio_src(&source, in.Handle);
    jpeg_read_header(&source, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
    jpeg_copy_critical_parameters(&source, &target);
    target.optimize_coding = TRUE;
    jpeg_stdio_dest(&target, out.Handle);
    jpeg_write_coefficients(&target, coefficients);
    // The coefficient arrays live in the source's memory, so the target is finished and destroyed
    // before the source is.
    jpeg_finish_compress(&target);
    jpeg_destroy_compress(&target);
    jpeg_finish_decompress(&source);
    jpeg_destroy_decompress(&source);
}
