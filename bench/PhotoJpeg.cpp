#include "PhotoJpeg.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace {

// Shading that varies over the picture like light on objects, a few hard-edged shapes and film grain.
void FillRow(std::vector<JSAMPLE>& row, int y, int width, int height, std::uint32_t& seed) {
    const double v = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
        const double u = static_cast<double>(x) / width;
        seed = seed * 1664525u + 1013904223u;
        const int grain = static_cast<int>(seed >> 28) - 8;
        const bool shape = std::fmod(u * 7 + v * 3, 1.0) < 0.18 && std::fmod(v * 5, 1.0) > 0.4;
        const double light = 0.5 + 0.3 * std::sin(u * 9.1 + v * 2.3) * std::cos(v * 7.7 - u * 1.9);
        const int r = static_cast<int>(255 * (shape ? 0.9 - light / 2 : light)) + grain;
        const int g = static_cast<int>(255 * (0.6 * light + 0.25 * v)) + grain;
        const int b = static_cast<int>(255 * (shape ? 0.2 : 0.8 - 0.5 * light)) + grain;
        row[3 * x] = static_cast<JSAMPLE>(std::clamp(r, 0, 255));
        row[3 * x + 1] = static_cast<JSAMPLE>(std::clamp(g, 0, 255));
        row[3 * x + 2] = static_cast<JSAMPLE>(std::clamp(b, 0, 255));
    }
}

} // namespace

void WritePhotoJpeg(const QString& path, int width, int height) {
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.toStdString());
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    std::uint32_t seed = 1;
    while (info.next_scanline < info.image_height) {
        FillRow(row, static_cast<int>(info.next_scanline), width, height, seed);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}
