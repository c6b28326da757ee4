#pragma once

#include "HugePages.h"
#include "PngStream.h"

#include <QByteArray>
#include <QSize>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A PNG picture printed from its own compressed rows. A PDF reader undoes PNG's row filters itself (predictor 15), so
// a band of rows can carry the file's deflate blocks as they are, copied bit for bit: only the rows where the band
// starts and ends between blocks are deflated anew. The band's first row is stored unfiltered, since in the file it
// may be filtered against the row above it, and the copied blocks begin 32 KiB after that row, as far back as a
// block may refer.
class PngBands {
public:
    // Starts inflating the file's image data, once, on a thread of its own, noting where each of its deflate blocks
    // starts. Raises PictureError for a file that CopyablePngSamples refuses, one whose chunks are damaged or cut
    // short, or one whose rows, held inflated, would exceed memoryLimit.
    PngBands(const QByteArray& file, std::int64_t memoryLimit);
    ~PngBands();

    QSize Size() const { return {Samples.Width, Samples.Height}; }
    // The image dictionary's colour, filter and predictor entries of a band.
    QByteArray Entries() const;
    // A zlib stream of the filtered rows [first, first + count), inside the picture, once they are inflated. Raises
    // PictureError when the image data is damaged or cut short before them.
    QByteArray Band(int first, int count);

private:
    // Where a deflate block starts: in the zlib stream, in bits, and in the inflated rows, in bytes.
    struct Boundary {
        std::int64_t Bit;
        qsizetype Out;
    };

    void Inflate(std::stop_token stop);
    // Waits until rows [0, end) are inflated; the blocks begun by then.
    std::vector<Boundary> InflatedTo(int end);
    const unsigned char* Row(int y) const;
    // Row y's samples with its filter undone; walks down from the row asked last, or from the nearest row above y
    // that needs no row above it, or from the top.
    const std::vector<unsigned char>& Unfiltered(int y);

    PngSamples Samples;
    QByteArray File;
    QByteArray Joined;     // the image data, when the file splits it over several chunks
    QByteArrayView Stream; // the zlib stream of the image data
    HugePageMapping Rows;  // inflated: each row's filter type and filtered samples
    std::vector<unsigned char> Current, Above;
    int CurrentRow = -1;
    std::mutex Progress; // guards what the inflating thread tells
    std::condition_variable Advanced;
    std::vector<Boundary> Boundaries;
    int InflatedRows = 0; // whole, and of a known filter
    std::string Failure;  // why no more rows come
    std::jthread Inflating;
};
