#pragma once

#include "JpegBlocks.h"
#include "JpegScanMap.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>

class JpegEntropyWriter;

// Parts of a JPEG picture written as JPEG files of their own by copying the file's entropy-coded bits, one row of
// MCUs after another: nothing is decoded into blocks or coded again, so a part costs little more than its bytes, and
// it decodes to exactly the pixels of the whole. Where a row's copied MCUs would go on from other DC values than the
// file's, flat MCUs lead the DC values there, and the page clips them away: a column left of the part, or, for a part
// at the picture's left edge, whose pixels there must stay as they are, a column right of it and a row above it.
class JpegCopiedParts : public JpegPartWriter {
public:
    // Whether the file whose header was read into header can be copied so: its scan can be mapped (CanMapJpegScan)
    // and its Huffman tables have a code for every DC difference and for a block's end.
    static bool Accepts(const jpeg_decompress_struct& header);

    // Reads the header of file, which Accepts took; raises PictureError when that fails or the file is not copied
    // as it is. The file's scan is mapped when the first part is asked for, within memoryLimit.
    JpegCopiedParts(const QByteArray& file, std::int64_t memoryLimit);

    bool Grey() const override;
    QRect PartAround(const QRect& share) const override;
    QRect ShownArea(const QRect& part) const override;
    // Raises PictureError when the file's data is damaged, among others where its DC values leave what 8-bit samples
    // give, so that no flat MCU can lead them (a decoder takes such data, but no two print it alike).
    std::vector<QByteArray> Parts(const std::vector<QRect>& parts, bool lastOfTheirRows = false) override;

private:
    // Where a part's flat MCUs go.
    struct Leads {
        bool LeftColumn = false;
        bool RightColumn = false;
        bool TopRow = false;
    };
    Leads LeadsOf(const QRect& part) const;
    using DcValues = std::array<int, MAX_COMPS_IN_SCAN>;
    // Writes mcus flat MCUs that lead the DC values from dc to target, as they go; raises PictureError when they
    // cannot.
    void Lead(JpegEntropyWriter& out, DcValues& dc, const DcValues& target, int mcus) const;
    QByteArray Part(const QRect& part) const;

    QByteArray File;
    std::int64_t MemoryLimit = 0;
    QSize Picture;
    QSize Mcu;
    bool IsGrey = false;
    QByteArray TablesAndScan;  // the file's quantization and Huffman tables, its frame header and scan header
    qsizetype FrameSizeAt = 0; // where the frame header in TablesAndScan gives the height, then the width
    int McusPerRow = 0;
    struct ScanComponent {
        int Blocks = 0; // in an MCU
        std::uint16_t DcCode[16] = {};
        std::uint8_t DcLength[16] = {};
        std::uint16_t EndCode = 0; // of the block, in the AC table
        std::uint8_t EndLength = 0;
    };
    std::vector<ScanComponent> Components;
    std::optional<JpegScanMap> Map;
};

// The writer of the parts of file: JpegCopiedParts where it accepts the file and the map of its scan takes a small
// share of memoryLimit and at most a few hundred MB, otherwise JpegBlocks, which lends rowMemory. Raises PictureError
// when the file's header cannot be read.
std::unique_ptr<JpegPartWriter> JpegPartWriterFor(const QByteArray& file, std::int64_t memoryLimit,
                                                  std::shared_ptr<JpegRowMemory> rowMemory);
