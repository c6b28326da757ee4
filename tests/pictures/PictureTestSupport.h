#pragma once

#include "AllPixels.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

// A file of the shared picture corpus, by its path below the corpus folder.
QString CorpusFile(const QString& relativePath);

// The largest difference of one colour channel between two images of the same size.
int MaxChannelDifference(const QImage& a, const QImage& b);

// The reference picture drawn over white by Qt, as a printed page would show it.
QImage OverWhite(const QImage& picture);

// The growth of the process's peak resident size since it was made (it resets the kernel's peak to the present).
class PeakMemoryGrowth {
public:
    PeakMemoryGrowth();
    std::int64_t Bytes() const;

private:
    std::int64_t Start;
};

// Little-endian fields for hand-made files.
void AppendU16(QByteArray& bytes, std::uint32_t value);
void AppendU32(QByteArray& bytes, std::uint32_t value);

// A Windows 3 bitmap: 40-byte header, then tables (palette or bit-fields) and pixels. The palette size is
// taken from tables when bitCount is 8 or less.
QByteArray MakeDib(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t compression,
                   const QByteArray& tables, const QByteArray& pixels);
// The same with a BMP file header in front.
QByteArray MakeBmp(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t compression,
                   const QByteArray& tables, const QByteArray& pixels);

// One image of a hand-made icon file, with the directory's offset and size overridable to lie.
struct IconEntry {
    QByteArray Data;
    int BitCount = 32;
    std::int64_t Offset = -1; // -1: where the data is written
    std::int64_t Size = -1;   // -1: the size of the data
};
QByteArray MakeIco(const std::vector<IconEntry>& entries);

// 8-bit samples (components per pixel by space, rows top down) to encode with libjpeg at quality 95.
struct JpegRecipe {
    int Width = 0;
    int Height = 0;
    int Space = 0; // J_COLOR_SPACE of the samples: JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
    std::vector<std::uint8_t> Samples{};
    bool Progressive = false;
    int LumaSamplingX = 2; // RGB files only: 2 x 2 is libjpeg's default, 1 x 1 keeps every colour sample
    int LumaSamplingY = 2;
    bool AdobeMarker = true;       // CMYK files only
    QByteArray App1{};             // written as an APP1 segment when not empty
    int RestartRows = 0;           // MCU rows between restart markers; 0: none
    int RestartMcus = 0;           // MCUs between restart markers, where RestartRows is 0
    bool OptimizedHuffman = false; // Huffman tables made for the picture, with codes only for the values it has
};
QByteArray EncodeJpeg(const JpegRecipe& recipe);

// The samples of an image, for an RGB JPEG.
JpegRecipe RgbJpegRecipe(const QImage& image);

// An Exif APP1 payload whose first directory holds only an orientation entry.
QByteArray ExifWithOrientation(int orientation, bool bigEndian);

// Writes hand-made files into a folder that lives as long as the test.
class PictureFileFixture : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes);
    QTemporaryDir Dir;
};
