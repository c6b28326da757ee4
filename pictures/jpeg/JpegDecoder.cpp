#include "JpegDecoder.h"

#include "HeldJpeg.h"
#include "HugePages.h"
#include "JpegBlocks.h"
#include "JpegExif.h"
#include "JpegLib.h"
#include "JpegRestarts.h"
#include "PictureFile.h"

#include <functional>

namespace {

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

std::int64_t RoundUp(std::int64_t value, std::int64_t unit) {
    return (value + unit - 1) / unit * unit;
}

// What libjpeg allocates to decode the file, its header read: for a file of several scans the coefficients of the
// whole picture, which it keeps until the last scan is in; else a few rows of samples of each component (an MCU
// row with the rows around it that upsampling reads).
std::int64_t LibjpegBytes(j_decompress_ptr info) {
    const bool allCoefficients = jpeg_has_multiple_scans(info);
    std::int64_t bytes = 0;
    for (int c = 0; c < info->num_components; ++c) {
        const jpeg_component_info& component = info->comp_info[c];
        const std::int64_t columns = RoundUp(component.width_in_blocks, component.h_samp_factor);
        const std::int64_t rows = RoundUp(component.height_in_blocks, component.v_samp_factor);
        if (allCoefficients) bytes += columns * rows * static_cast<std::int64_t>(sizeof(JBLOCK));
        bytes += columns * DCTSIZE * component.v_samp_factor * DCTSIZE * 3;
    }
    return bytes;
}

// Decodes image's height of rows from the row first on, of the columns that jpeg_crop_scanline left, into image;
// reads on to the end-of-image marker when they reach the last row.
bool ReadJpegRows(JpegDecompressor* jpeg, JDIMENSION first, QImage* image) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg_skip_scanlines(&jpeg->Info, first);
    for (int y = 0; y < image->height(); ++y) {
        JSAMPROW row = image->scanLine(y);
        jpeg_read_scanlines(&jpeg->Info, &row, 1);
    }
    if (jpeg->Info.output_scanline == jpeg->Info.output_height)
        jpeg_finish_decompress(&jpeg->Info);
    else
        jpeg_abort_decompress(&jpeg->Info);
    return true;
}

bool StartScaledDecompress(JpegDecompressor* jpeg, int denominator) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg->Info.scale_num = 1;
    jpeg->Info.scale_denom = static_cast<unsigned int>(denominator);
    jpeg->Info.out_color_space = JpegRgb32Space;
    jpeg_start_decompress(&jpeg->Info);
    return true;
}

bool CropColumns(JpegDecompressor* jpeg, JDIMENSION* left, JDIMENSION* width) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg_crop_scanline(&jpeg->Info, left, width);
    return true;
}

QImage DecodeWhole(JpegDecompressor& jpeg, bool cmyk, std::int64_t memoryLimit) {
    QImage image = NewPictureImage(jpeg.Info.image_width, jpeg.Info.image_height, QImage::Format_RGB32, memoryLimit);
    if (!ReadJpegPixels(&jpeg, image.bits(), image.bytesPerLine())) throw PictureError(jpeg.Errors.Message);
    if (cmyk) ConvertCmykToRgb(image, jpeg.Info.saw_Adobe_marker);
    return image;
}

// The pixels of rect in image, not copied: an image over image's own memory, which it keeps alive.
QImage CroppedView(const QImage& image, const QRect& rect) {
    auto* whole = new QImage(image);
    QImage view(
        whole->constBits() + rect.top() * whole->bytesPerLine() + rect.left() * 4, rect.width(), rect.height(),
        whole->bytesPerLine(), whole->format(), [](void* kept) { delete static_cast<QImage*>(kept); }, whole);
    if (view.isNull()) delete whole;
    return view;
}

// The pixels of area, decoded with the rows and columns of decoded around it, from jpeg with its header read.
// started: what to do to the decoder once it has started, before it decodes anything.
QImage ReadPart(JpegDecompressor* jpeg, int denominator, const QRect& decoded, const QRect& area,
                std::int64_t libjpegLimit, const std::function<void(jpeg_decompress_struct*)>& started) {
    jpeg->Info.mem->max_memory_to_use = static_cast<long>(libjpegLimit);
    JDIMENSION left = static_cast<JDIMENSION>(decoded.left()), width = static_cast<JDIMENSION>(decoded.width());
    if (!StartScaledDecompress(jpeg, denominator)) throw PictureError(jpeg->Errors.Message);
    started(&jpeg->Info);
    if (!CropColumns(jpeg, &left, &width)) throw PictureError(jpeg->Errors.Message);
    QImage rows = NewLargeImage(static_cast<int>(width), decoded.height());
    if (rows.isNull()) throw PictureError("not enough memory for the part");
    if (!ReadJpegRows(jpeg, static_cast<JDIMENSION>(decoded.top()), &rows)) throw PictureError(jpeg->Errors.Message);
    const QRect inRows = area.translated(-static_cast<int>(left), -decoded.top());
    return inRows == rows.rect() ? rows : CroppedView(rows, inRows);
}

} // namespace

LoadedPicture DecodeJpeg(const QByteArray& file, std::int64_t memoryLimit, LoadFor purpose) {
    JpegDecompressor jpeg;
    if (!ReadJpegHeader(&jpeg, &file, memoryLimit)) throw PictureError(jpeg.Errors.Message);

    // Saved markers live until the decompression finishes.
    const int orientation = OrientationOf(jpeg.Info);
    const bool copyable = CanCopyJpegBlocks(jpeg.Info, orientation);
    // A file of several scans (progressive) decodes nothing before all of them are in, so each part would cost a
    // whole decode: it is decoded whole once.
    if (copyable && !jpeg_has_multiple_scans(&jpeg.Info))
        return {{}, file, std::make_shared<HeldJpeg>(file, memoryLimit, purpose)};
    const bool cmyk = jpeg.Info.jpeg_color_space == JCS_CMYK || jpeg.Info.jpeg_color_space == JCS_YCCK;
    jpeg.Info.out_color_space = cmyk ? JCS_CMYK : JpegRgb32Space;
    QImage image = DecodeWhole(jpeg, cmyk, memoryLimit);
    if (copyable) return {std::move(image), file};
    return {OrientedByExif(image, orientation), {}};
}

QSize ScaledJpegSize(const QSize& size, int denominator) {
    return QSize((size.width() + denominator - 1) / denominator, (size.height() + denominator - 1) / denominator);
}

QImage DecodeJpegPart(const QByteArray& file, int denominator, const QRect& area, std::int64_t memoryLimit,
                      JpegRestartPoints* restarts) {
    JpegDecompressor jpeg;
    if (!ReadJpegHeader(&jpeg, &file, memoryLimit)) throw PictureError(jpeg.Errors.Message);
    const int height = static_cast<int>(jpeg.Info.image_height);
    const QRect picture(QPoint(0, 0),
                        ScaledJpegSize(QSize(static_cast<int>(jpeg.Info.image_width), height), denominator));
    if (!picture.contains(area) || area.isEmpty()) throw PictureError("the part lies outside the picture");

    // libjpeg smooths colour across the edges of what it decodes, so one MCU more on each side is decoded and cut
    // off. Its columns start on an MCU's edge.
    const QSize mcu = JpegMcuSize(jpeg.Info, denominator);
    const int mcuWidth = mcu.width(), mcuHeight = mcu.height();
    const QRect decoded = area.adjusted(-mcuWidth, -mcuHeight, mcuWidth, mcuHeight).intersected(picture);
    const std::int64_t decodedBytes = std::int64_t{decoded.width() + decoded.left() % mcuWidth} * decoded.height() * 4;
    const std::int64_t pixelBytes = decoded == area ? 0 : std::int64_t{area.width()} * area.height() * 4;
    const std::int64_t libjpegLimit = memoryLimit - decodedBytes - pixelBytes;
    if (libjpegLimit < LibjpegBytes(&jpeg.Info)) throw PictureError("the part is too large for the memory limit");

    const JpegRestartPoints::Point entry =
        restarts ? restarts->Before(decoded.top() * denominator) : JpegRestartPoints::Point{};
    if (entry.Row == 0) {
        return ReadPart(&jpeg, denominator, decoded, area, libjpegLimit, [&](jpeg_decompress_struct* started) {
            if (restarts) restarts->RecordWhileDecoding(started, file);
        });
    }
    JpegRestartEntry rows(file, *restarts, entry);
    JpegDecompressor rest;
    if (!rows.ReadHeader(&rest, memoryLimit)) throw PictureError(rest.Errors.Message);
    const int shift = entry.Row / denominator;
    return ReadPart(&rest, denominator, decoded.translated(0, -shift), area.translated(0, -shift), libjpegLimit,
                    [&](jpeg_decompress_struct* started) { rows.ResumeAfterStart(started); });
}
