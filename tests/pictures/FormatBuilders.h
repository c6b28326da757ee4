#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <vector>

// Files of the formats Qt's readers, Qt SVG and libheif load, written at test time.

// The image as Qt's writer for the format writes it; quality 100 makes WebP lossless, compression 1 TIFF LZW.
QByteArray QtWritten(const QImage& image, const char* format, int quality = -1, int compression = -1);

// A PNG file with an extra chunk after its header chunk.
QByteArray WithPngChunk(const QByteArray& png, const QByteArray& type, const QByteArray& data);

// A PNG file whose header chunk claims another size (its checksum made right).
QByteArray PngClaiming(const QByteArray& png, std::uint32_t width, std::uint32_t height);

// One entry of a TIFF directory; values of SHORT (3) or LONG (4) type.
struct TiffEntry {
    std::uint16_t Tag;
    std::uint16_t Type;
    std::vector<std::uint32_t> Values;
};

// An uncompressed little-endian TIFF file: the directory first, then the pixels as one strip. The size, sample, strip
// and photometric entries are made from the arguments; extra entries are added in tag order.
QByteArray MakeTiff(std::uint32_t width, std::uint32_t height, int photometric, const std::vector<int>& bitsPerSample,
                    const QByteArray& pixels, const std::vector<TiffEntry>& extra = {});

// A WebP file in the extended format: its canvas size, the first chunk of a simple WebP file as the image (the
// frame of an animation when animated), then an EXIF chunk when exif is not empty.
QByteArray MakeExtendedWebp(const QByteArray& simpleWebp, std::uint32_t canvasWidth, std::uint32_t canvasHeight,
                            bool animated, const QByteArray& exif = {});

// A big-endian Exif TIFF structure whose first directory holds only an orientation entry (no "Exif" header).
QByteArray TiffExifWithOrientation(int orientation);

// The image encoded as HEIC by libheif's HEVC encoder, with the file's own orientation (1: none); empty when this
// libheif cannot encode HEVC.
QByteArray HeifEncoded(const QImage& image, int orientation = 1);
