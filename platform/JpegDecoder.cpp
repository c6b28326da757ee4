#include "JpegDecoder.h"

#include "JpegExif.h"
#include "PictureFile.h"

#include <csetjmp>
#include <cstdio>

// jpeglib.h first: jerror.h lists some messages only when jpeglib.h's configuration enables them.
#include <jpeglib.h>

#include <jerror.h>

namespace {

// RGB32 pixels in memory order, so that libjpeg writes them straight into the image.
constexpr J_COLOR_SPACE Rgb32Space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

struct JpegErrors {
    jpeg_error_mgr Manager; // first: libjpeg hands back a pointer to it
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// libjpeg's default error_exit ends the process; this one jumps back to the call that set Jump instead.
[[noreturn]] void FailJpeg(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

// Warnings that mean the entropy-coded data was cut or corrupt, so that libjpeg filled pixels with guesses.
// Others leave the pixels intact and are ignored: stray bytes between segments (common in camera files), an unknown
// JFIF version or Adobe transform code, a bad ICC profile.
bool MeansDamagedPixels(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void OnJpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return; // trace messages
    ++info->err->num_warnings;
    if (MeansDamagedPixels(info->err->msg_code)) FailJpeg(info);
}

class JpegDecompressor {
public:
    JpegDecompressor() {
        Info.err = jpeg_std_error(&Errors.Manager);
        Errors.Manager.error_exit = FailJpeg;
        Errors.Manager.emit_message = OnJpegMessage;
    }
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;
    ~JpegDecompressor() { jpeg_destroy_decompress(&Info); }

    jpeg_decompress_struct Info{};
    JpegErrors Errors{};
};

// The two functions below run libjpeg under a jump point and return false when it failed. They hold no object with
// a destructor (longjmp would skip it); what must be destroyed lives in the caller.

bool ReadJpegHeader(JpegDecompressor* jpeg, const QByteArray* file, std::int64_t memoryLimit) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg_create_decompress(&jpeg->Info);
    // Also bounds libjpeg's own buffers (a progressive file keeps all its coefficients).
    jpeg->Info.mem->max_memory_to_use = static_cast<long>(memoryLimit);
    jpeg_mem_src(&jpeg->Info, reinterpret_cast<const unsigned char*>(file->constData()),
                 static_cast<unsigned long>(file->size()));
    jpeg_save_markers(&jpeg->Info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&jpeg->Info, TRUE);
    return true;
}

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

QImage DecodeJpeg(const QByteArray& file, std::int64_t memoryLimit) {
    JpegDecompressor jpeg;
    if (!ReadJpegHeader(&jpeg, &file, memoryLimit)) throw PictureError(jpeg.Errors.Message);

    // Saved markers live until the decompression finishes.
    const int orientation = OrientationOf(jpeg.Info);
    const bool cmyk = jpeg.Info.jpeg_color_space == JCS_CMYK || jpeg.Info.jpeg_color_space == JCS_YCCK;
    jpeg.Info.out_color_space = cmyk ? JCS_CMYK : Rgb32Space;
    QImage image = NewPictureImage(jpeg.Info.image_width, jpeg.Info.image_height, QImage::Format_RGB32, memoryLimit);
    if (!ReadJpegPixels(&jpeg, image.bits(), image.bytesPerLine())) throw PictureError(jpeg.Errors.Message);

    if (cmyk) ConvertCmykToRgb(image, jpeg.Info.saw_Adobe_marker);
    return OrientedByExif(image, orientation);
}
