/*
 * Builds image files in memory for the picture tests. Qt's writers and libheif's encoder produce
 * ordinary files, and the other helpers assemble or patch PNG, TIFF and WebP byte by byte so that
 * a test can choose sizes, chunks and tags. The PNG helpers rebuild a chunk's length and CRC
 * whenever they change it. MakeTiff works out where every value and the pixels go before it writes
 * the directory. MakeExtendedWebp wraps the first chunk of a finished simple WebP file in a new
 * RIFF container.
 */
#include "FormatBuilders.h"

#include "PictureTestSupport.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <libheif/heif.h>
#include <zlib.h>

namespace {

// Writes the most significant byte first, as PNG lengths and CRCs are stored: 13 becomes 00 00 00
// 0D.
void AppendBigEndian32(QByteArray& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>(value >> shift & 0xFF));
}

// Writes three bytes: the low sixteen bits through AppendU16, then bits 16 to 23. Higher bits are
// dropped.
void AppendU24(QByteArray& bytes, std::uint32_t value) {
    AppendU16(bytes, value & 0xFFFF);
    bytes.append(static_cast<char>(value >> 16 & 0xFF));
}

// The CRC covers the type and the data but not the length. An empty data array therefore gives a
// 12-byte chunk.
QByteArray PngChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray chunk;
    AppendBigEndian32(chunk, static_cast<std::uint32_t>(data.size()));
    const QByteArray body = type + data;
    chunk += body;
    AppendBigEndian32(chunk, crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size()));
    return chunk;
}

// The size field counts the data only. An odd size gets one zero pad byte that the size leaves
// out, so a 5-byte payload makes a 14-byte chunk.
QByteArray RiffChunk(const QByteArray& fourcc, const QByteArray& data) {
    QByteArray chunk = fourcc;
    AppendU32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk += data;
    if (data.size() % 2) chunk.append('\0');
    return chunk;
}

// The IHDR chunk is 4 bytes of length, 4 of type, 13 of data and 4 of CRC, so the next chunk
// starts at offset 8 + 25 = 33.
constexpr qsizetype PngSignatureSize = 8, PngHeaderChunkSize = 25;

} // namespace

QByteArray QtWritten(const QImage& image, const char* format, int quality, int compression) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setCompression(compression);
    return writer.write(image) ? bytes : QByteArray();
}

QByteArray WithPngChunk(const QByteArray& png, const QByteArray& type, const QByteArray& data) {
    QByteArray result = png;
    result.insert(PngSignatureSize + PngHeaderChunkSize, PngChunk(type, data));
    return result;
}

QByteArray PngClaiming(const QByteArray& png, std::uint32_t width, std::uint32_t height) {
    // Skips the signature and the IHDR length and type to take its 13 data bytes, whose first
    // eight are the width and height.
    QByteArray header = png.mid(PngSignatureSize + 8, 13);
    QByteArray size;
    AppendBigEndian32(size, width);
    AppendBigEndian32(size, height);
    header.replace(0, 8, size);
    QByteArray result = png;
    // Rebuilding the whole chunk recomputes its CRC, so a reader sees a well-formed header that
    // only claims another size.
    result.replace(PngSignatureSize, PngHeaderChunkSize, PngChunk("IHDR", header));
    return result;
}

QByteArray MakeTiff(std::uint32_t width, std::uint32_t height, int photometric, const std::vector<int>& bitsPerSample,
                    const QByteArray& pixels, const std::vector<TiffEntry>& extra) {
    // SHORT and LONG are TIFF type codes. Tags 256 to 284 are the standard width, height, bits per
    // sample, compression (1: none), photometric, strip offsets, samples per pixel, rows per
    // strip, strip byte counts and planar configuration.
    constexpr std::uint16_t Short = 3, Long = 4;
    std::vector<TiffEntry> entries{
        {256, Long, {width}},
        {257, Long, {height}},
        {258, Short, std::vector<std::uint32_t>(bitsPerSample.begin(), bitsPerSample.end())},
        {259, Short, {1}},
        {262, Short, {static_cast<std::uint32_t>(photometric)}},
        {273, Long, {0}}, // the strip's offset, known below
        {277, Short, {static_cast<std::uint32_t>(bitsPerSample.size())}},
        {278, Long, {height}},
        {279, Long, {static_cast<std::uint32_t>(pixels.size())}},
        {284, Short, {1}},
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.Tag < b.Tag; });

    // Values longer than four bytes follow the directory.
    const std::uint32_t directoryEnd = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    QByteArray values;
    // SHORT values take two bytes each and every other type takes four. Bits per sample {8, 8, 8}
    // is six bytes and goes after the directory, while a single 8 fits in its entry.
    auto valueBytes = [](const TiffEntry& entry) {
        QByteArray bytes;
        for (std::uint32_t value : entry.Values)
            entry.Type == 3 ? AppendU16(bytes, value) : AppendU32(bytes, value);
        return bytes;
    };
    for (const TiffEntry& entry : entries)
        if (valueBytes(entry).size() > 4) values += valueBytes(entry);
    // The pixels start after the directory and every out-of-line value. The strip-offset entry is
    // one LONG both as 0 and once filled in, so filling it moves no other offset.
    const std::uint32_t stripOffset = directoryEnd + static_cast<std::uint32_t>(values.size());

    QByteArray file("II*\0", 4);
    AppendU32(file, 8);
    AppendU16(file, static_cast<std::uint32_t>(entries.size()));
    // Offsets are handed out in the same sorted order in which values was appended, so each entry
    // points at its own bytes.
    std::uint32_t nextValue = directoryEnd;
    for (TiffEntry entry : entries) {
        if (entry.Tag == 273) entry.Values = {stripOffset};
        AppendU16(file, entry.Tag);
        AppendU16(file, entry.Type);
        AppendU32(file, static_cast<std::uint32_t>(entry.Values.size()));
        QByteArray bytes = valueBytes(entry);
        if (bytes.size() > 4) {
            AppendU32(file, nextValue);
            nextValue += static_cast<std::uint32_t>(bytes.size());
        } else {
            file += bytes.leftJustified(4, '\0');
        }
    }
    // A zero next-directory offset ends the file after this one directory.
    AppendU32(file, 0);
    return file + values + pixels;
}

QByteArray MakeExtendedWebp(const QByteArray& simpleWebp, std::uint32_t canvasWidth, std::uint32_t canvasHeight,
                            bool animated, const QByteArray& exif) {
    constexpr int AnimationFlag = 0x02, ExifFlag = 0x08, AlphaFlag = 0x10;
    const QByteArray image = simpleWebp.mid(12); // the chunk after "RIFF", the size and "WEBP"
    QByteArray header;
    // The VP8X payload is one flag byte, three reserved bytes, and the canvas width and height
    // minus one in 24 bits each. A 100 x 50 canvas stores 99 and 49.
    header.append(static_cast<char>(AlphaFlag | (animated ? AnimationFlag : 0) | (exif.isEmpty() ? 0 : ExifFlag)));
    header.append(QByteArray(3, '\0'));
    AppendU24(header, canvasWidth - 1);
    AppendU24(header, canvasHeight - 1);
    QByteArray body = QByteArray("WEBP") + RiffChunk("VP8X", header);
    if (animated) {
        QByteArray loop(6, '\0'); // background colour and loop count
        body += RiffChunk("ANIM", loop);
        const QImage frame = QImage::fromData(simpleWebp, "webp");
        QByteArray frameHeader;
        AppendU24(frameHeader, 0); // x / 2
        AppendU24(frameHeader, 0); // y / 2
        AppendU24(frameHeader, static_cast<std::uint32_t>(frame.width() - 1));
        AppendU24(frameHeader, static_cast<std::uint32_t>(frame.height() - 1));
        AppendU24(frameHeader, 100); // duration
        frameHeader.append('\0');
        body += RiffChunk("ANMF", frameHeader + image);
    } else {
        body += image;
    }
    if (!exif.isEmpty()) body += RiffChunk("EXIF", exif);
    QByteArray file("RIFF");
    AppendU32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

QByteArray TiffExifWithOrientation(int orientation) {
    return ExifWithOrientation(orientation, true).mid(6);
}

QByteArray HeifEncoded(const QImage& image, int orientation) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    QByteArray bytes;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 95);
        const bool alpha = image.hasAlphaChannel();
        const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        heif_image* picture = nullptr;
        heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &picture);
        heif_image_add_plane(picture, heif_channel_interleaved, pixels.width(), pixels.height(), 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
        // libheif's stride can exceed the packed row, so rows are copied one at a time. An 8-pixel
        // RGB row is 24 bytes.
        const int rowBytes = pixels.width() * (alpha ? 4 : 3);
        for (int y = 0; y < pixels.height(); ++y)
            std::copy_n(pixels.constScanLine(y), rowBytes, plane + y * stride);
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = static_cast<heif_orientation>(orientation);
        if (heif_context_encode_image(context, picture, encoder, options, nullptr).code == heif_error_Ok) {
            // The writer callback appends each block of the file to the QByteArray passed as the
            // user pointer and always reports success.
            heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* target) {
                                   static_cast<QByteArray*>(target)->append(static_cast<const char*>(data),
                                                                            static_cast<qsizetype>(size));
                                   return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                               }};
            heif_context_write(context, &writer, &bytes);
        }
        // Runs whether or not encoding succeeded, and bytes stays empty when it failed.
        heif_encoding_options_free(options);
        heif_image_release(picture);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return bytes;
}
