/*
 * Generates a photo-like RGB picture one row at a time and streams each row into libjpeg, so a
 * picture of any size needs only one row buffer and one precomputed entry per column. PhotoRows
 * holds the column factors and the grain generator's seed, so its Fill calls must come in row
 * order from the top for the grain to come out the same between runs. WritePhotoJpeg sets up the
 * compressor, asks Fill for the row libjpeg expects next and hands it over.
 */
#include "PhotoJpeg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace {

// Shading that varies over the picture like light on objects, a few hard-edged shapes and film grain. The light is
// sin(9.1 u + 2.3 v) cos(7.7 v - 1.9 u), split by the angle-sum rules into factors of the column and of the row, so
// that a gigapixel picture takes no trigonometry per pixel.
class PhotoRows {
public:
    // Computes each column's u and its sine and cosine factors once; Fill then only multiplies
    // them with four factors of the row.
    PhotoRows(int width, int height) : Width(width), Height(height), Columns(static_cast<std::size_t>(width)) {
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            Columns[static_cast<std::size_t>(x)] = {u, std::sin(9.1 * u), std::cos(9.1 * u), std::cos(1.9 * u),
                                                    std::sin(1.9 * u)};
        }
    }

    void Fill(std::vector<JSAMPLE>& row, int y) {
        const double v = static_cast<double>(y) / Height;
        const double cosA = std::cos(2.3 * v), sinA = std::sin(2.3 * v), cosB = std::cos(7.7 * v),
                     sinB = std::sin(7.7 * v);
        // Shapes appear only in horizontal bands, the last 60% of each fifth of the height: v =
        // 0.5 gives the fraction 0.5, above 0.4.
        const bool shapeRow = v * 5 - std::floor(v * 5) > 0.4;
        for (int x = 0; x < Width; ++x) {
            const Column& c = Columns[static_cast<std::size_t>(x)];
            // A linear congruential step; its top four bits minus 8 give grain from -8 to 7, the
            // same in all three channels.
            Seed = Seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(Seed >> 28) - 8;
            const double slant = c.U * 7 + v * 3;
            const bool shape = shapeRow && slant - std::floor(slant) < 0.18;
            // The light stays between 0.2 and 0.8, since the product of the two expanded factors
            // stays within -1 and 1.
            const double light = 0.5 + 0.3 * (c.Sin9 * cosA + c.Cos9 * sinA) * (cosB * c.Cos2 + sinB * c.Sin2);
            const int r = static_cast<int>(255 * (shape ? 0.9 - light / 2 : light)) + grain;
            const int g = static_cast<int>(255 * (0.6 * light + 0.25 * v)) + grain;
            const int b = static_cast<int>(255 * (shape ? 0.2 : 0.8 - 0.5 * light)) + grain;
            JSAMPLE* pixel = row.data() + 3 * static_cast<std::size_t>(x);
            pixel[0] = static_cast<JSAMPLE>(std::clamp(r, 0, 255));
            pixel[1] = static_cast<JSAMPLE>(std::clamp(g, 0, 255));
            pixel[2] = static_cast<JSAMPLE>(std::clamp(b, 0, 255));
        }
    }

private:
    struct Column {
        double U, Sin9, Cos9, Cos2, Sin2;
    };
    int Width, Height;
    std::vector<Column> Columns;
    std::uint32_t Seed = 1;
};

} // namespace

void WritePhotoJpeg(const QString& path, int width, int height, int quality, int restartRows) {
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
    // TRUE keeps the quantization tables within baseline limits.
    jpeg_set_quality(&info, quality, TRUE);
    info.restart_in_rows = restartRows;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    PhotoRows rows(width, height);
    // jpeg_write_scanlines advances next_scanline by the one row written, so it names the next row
    // to fill.
    while (info.next_scanline < info.image_height) {
        rows.Fill(row, static_cast<int>(info.next_scanline));
        JSAMPROW pointers[] = {row.data()};
        jpeg_write_scanlines(&info, pointers, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path.toStdString());
}
