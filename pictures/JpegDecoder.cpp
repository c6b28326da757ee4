#include "JpegDecoder.h"

#include "JpegBlocks.h"
#include "JpegExif.h"
#include "JpegLib.h"
#include "PictureFile.h"

namespace {

// RGB32 pixels in memory order, so that libjpeg writes them straight into the image.
constexpr J_COLOR_SPACE Rgb32Space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Decodes every row into rows of bytesPerLine bytes at bits, then reads on to the end-of-image marker, so that a
// file cut after its last complete scan is caught too.
bool ReadJpegPixels(JpegDecompressor* jpeg, unsigned char* bits, std::ptrdiff_t bytesPerLine) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg_start_decompress(&jpeg->Info);
    while (jpeg->Info.output_scanline < jpeg->Info.output_height) {
        JSAMPROW row = bits + jpeg->Info.output_scanline * bytesPerLine;
        jpeg_read_scanlines(&jpeg->Info, &row, 1);
    }
    jpeg_finish_decompress(&jpeg->Info);
    return true;
}

// Turns the CMYK bytes libjpeg wrote into each pixel into RGB in place. Adobe's files store the inks inverted, as
// the light each lets through.
void ConvertCmykToRgb(QImage& image, bool adobeInverted) {
    for (int y = 0; y < image.height(); ++y) {
        uchar* pixel = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, pixel += 4) {
            auto light = [&](int i) { return adobeInverted ? pixel[i] : 255 - pixel[i]; };
            const int black = light(3);
            const QRgb rgb =
                qRgb((light(0) * black + 127) / 255, (light(1) * black + 127) / 255, (light(2) * black + 127) / 255);
            *reinterpret_cast<QRgb*>(pixel) = rgb;
        }
    }
}

int OrientationOf(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        const int orientation = ExifOrientation(
            QByteArrayView(reinterpret_cast<const char*>(marker->data), static_cast<qsizetype>(marker->data_length)));
        if (orientation != 1) return orientation;
    }
    return 1;
}

} // namespace

LoadedPicture DecodeJpeg(const QByteArray& file, std::int64_t memoryLimit) {
    JpegDecompressor jpeg;
    if (!ReadJpegHeader(&jpeg, &file, memoryLimit)) throw PictureError(jpeg.Errors.Message);

    // Saved markers live until the decompression finishes.
    const int orientation = OrientationOf(jpeg.Info);
    const bool cmyk = jpeg.Info.jpeg_color_space == JCS_CMYK || jpeg.Info.jpeg_color_space == JCS_YCCK;
    jpeg.Info.out_color_space = cmyk ? JCS_CMYK : Rgb32Space;
    QImage image = NewPictureImage(jpeg.Info.image_width, jpeg.Info.image_height, QImage::Format_RGB32, memoryLimit);
    if (!ReadJpegPixels(&jpeg, image.bits(), image.bytesPerLine())) throw PictureError(jpeg.Errors.Message);

    if (cmyk) ConvertCmykToRgb(image, jpeg.Info.saw_Adobe_marker);
    if (CanCopyJpegBlocks(jpeg.Info, orientation)) return {std::move(image), file};
    return {OrientedByExif(image, orientation), {}};
}
