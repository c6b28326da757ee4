#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// A PNG file read as its chunks, for a print that copies its compressed rows instead of decoding them.

// The rows of a PNG file whose stored samples are exactly the pixels the decoder shows.
struct PngSamples {
    int Width = 0;
    int Height = 0;
    int Channels = 0; // 1 for grey, 3 for RGB, 8 bits each

    // The bytes of a row as stored: its filter type, then its samples.
    qsizetype RowBytes() const { return 1 + qsizetype{Width} * Channels; }
};

// The samples of a file of 8-bit grey or RGB rows, not interlaced, with no colour key and no Exif turn; none for any
// other file, or one whose header cannot be read.
std::optional<PngSamples> CopyablePngSamples(QByteArrayView file);

// The file's image data, the one zlib stream its IDAT chunks hold: inside the file when it has one such chunk,
// otherwise their data joined into `joined`. Raises PictureError when the chunks are cut short, the IDAT chunks are
// not one run, or there are none.
QByteArrayView PngImageStream(QByteArrayView file, QByteArray& joined);

// Whether every critical chunk's CRC is that of its type and data, as a decoder checks them.
bool PngCriticalChunksWhole(QByteArrayView file);
