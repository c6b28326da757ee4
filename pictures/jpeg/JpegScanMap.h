#pragma once

#include "JpegLib.h"

#include <QByteArray>
#include <QSize>
#include <array>
#include <cstdint>
#include <memory>

// Where an MCU of a scan starts: its first bit in the file, counted from the file's first byte, stuffed bytes
// included, most significant bit first; and each component's DC value before it, from which the MCU's DC
// differences go on.
struct JpegMcuStart {
    // Left uninitialized, so that a map's memory is taken only where it is written.
    std::uint64_t Bit;
    std::array<int, MAX_COMPS_IN_SCAN> LastDc;
};

// Whether the scan of a file, its header read into header, can be mapped: a single sequential Huffman-coded scan of
// every component, without restart markers, decoded by a libjpeg-turbo whose Huffman state this program reads.
bool CanMapJpegScan(const jpeg_decompress_struct& header);

// The start of every MCU of a file's scan, found by decoding it once with libjpeg-turbo, so that any run of MCUs can
// later be copied out of the file bit for bit.
class JpegScanMap {
public:
    // Decodes file, which CanMapJpegScan accepted. Raises PictureError when its data is damaged, or when the map
    // or libjpeg's buffers would exceed memoryLimit. inHalves: a picture of many MCUs has the second half of its data
    // decoded on another thread at the same time, from a guess at where an MCU starts in its middle.
    JpegScanMap(const QByteArray& file, std::int64_t memoryLimit, bool inHalves = true);

    int McusPerRow() const { return PerRow; }
    int McuRows() const { return Rows; }
    // Where the MCU of that row and column starts; column McusPerRow() is the start of the next row, and the
    // start of row McuRows() is where the scan's last MCU ends.
    const JpegMcuStart& Start(int row, int column) const {
        return Starts[static_cast<std::size_t>(row) * static_cast<std::size_t>(PerRow) +
                      static_cast<std::size_t>(column)];
    }

    // Whether the map was decoded in halves: the decode from the top met where the guessed one had found MCUs.
    bool DecodedInHalves() const { return InHalves; }

    // The MCUs of the scan of a file whose header was read into header: across and down.
    static QSize McusOf(const jpeg_decompress_struct& header);
    // The bytes of memory a map of a scan of that many MCUs takes.
    static std::int64_t BytesFor(std::int64_t mcus);

private:
    int PerRow = 0;
    int Rows = 0;
    bool InHalves = false;
    std::unique_ptr<JpegMcuStart[]> Starts; // by MCU, row by row, and where the last ends
};
