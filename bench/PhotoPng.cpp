/*
 * Writes a QImage as a PNG through libpng, first converted to packed 8-bit RGB, then row by row
 * from its scanlines.
 */
#include "PhotoPng.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <png.h>
#include <stdexcept>
#include <vector>

void WritePhotoPng(const QString& path, const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.toLocal8Bit().constData(), "wb"), &std::fclose);
    if (!file) throw std::runtime_error("cannot write " + path.toStdString());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here on any later error; the structs are destroyed, and the file closes
    // through its unique_ptr.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    png_init_io(png, file.get());
    // Room for the whole compressed image, a little more than its raw rows at worst, up to a chunk's limit.
    const std::size_t raw = static_cast<std::size_t>(rgb.sizeInBytes()) + static_cast<std::size_t>(rgb.height());
    // With 1% and 64 KiB added, the compressor's buffer holds all of the deflate output, so it is
    // written as one IDAT chunk.
    png_set_compression_buffer_size(png, std::min<std::size_t>(raw + raw / 100 + 65536, PNG_UINT_31_MAX));
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()), static_cast<png_uint_32>(rgb.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < rgb.height(); ++y)
        png_write_row(png, rgb.constScanLine(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}
