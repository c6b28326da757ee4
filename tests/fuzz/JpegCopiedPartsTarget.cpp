#include "AllPixels.h"
#include "FuzzSupport.h"
#include "JpegCopiedParts.h"
#include "JpegDecoder.h"
#include "JpegLib.h"
#include "JpegScanMap.h"

#include <QByteArrayView>
#include <algorithm>
#include <cstdlib>

namespace {

// libjpeg-turbo decodes an MCU on a fast path while it holds a few kilobytes of input ahead, and that path takes a bad
// Huffman code for 0 without a warning, where the careful path near the end of the input warns. The same MCU lies near
// the end of a part and far from the end of the whole file, so the whole file is checked on the careful path
// throughout: its input is handed over a few bytes at a time.
struct Trickle {
    jpeg_source_mgr Manager; // first: libjpeg hands back a pointer to it
    QByteArrayView File;
    qsizetype Given = 0;
};

boolean TrickleMore(j_decompress_ptr info) {
    auto* trickle = reinterpret_cast<Trickle*>(info->src);
    static const JOCTET end[] = {0xFF, JPEG_EOI};
    if (trickle->Given == trickle->File.size()) {
        WARNMS(info, JWRN_JPEG_EOF);
        trickle->Manager.next_input_byte = end;
        trickle->Manager.bytes_in_buffer = 2;
        return TRUE;
    }
    const qsizetype count = std::min<qsizetype>(64, trickle->File.size() - trickle->Given);
    trickle->Manager.next_input_byte = reinterpret_cast<const JOCTET*>(trickle->File.data() + trickle->Given);
    trickle->Manager.bytes_in_buffer = static_cast<std::size_t>(count);
    trickle->Given += count;
    return TRUE;
}

// Under libjpeg's jump point: no object with a destructor here.
bool ReadCoefficients(JpegDecompressor* jpeg) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg_read_coefficients(&jpeg->Info);
    return true;
}

// Whether every MCU of file decodes without damage on the careful path.
bool DecodesCarefully(const QByteArray& file) {
    Trickle trickle{};
    trickle.File = file;
    trickle.Manager.init_source = [](j_decompress_ptr) {};
    trickle.Manager.fill_input_buffer = TrickleMore;
    trickle.Manager.skip_input_data = SkipJpegInput;
    trickle.Manager.resync_to_restart = jpeg_resync_to_restart;
    trickle.Manager.term_source = [](j_decompress_ptr) {};
    JpegDecompressor jpeg;
    return ReadJpegHeader(&jpeg, &trickle.Manager, FuzzMemoryLimit) && ReadCoefficients(&jpeg);
}

// Whether the DC values of file's scan stay within those of 8-bit samples, where flat MCUs can always lead them.
bool DcValuesOf8BitSamples(const QByteArray& file, int components) {
    try {
        const JpegScanMap map(file, FuzzMemoryLimit);
        for (int row = 0; row <= map.McuRows(); ++row)
            for (int column = 0; column < (row == map.McuRows() ? 1 : map.McusPerRow()); ++column)
                for (int c = 0; c < components; ++c)
                    if (std::abs(map.Start(row, column).LastDc[c]) > 1024) return false;
    } catch (const PictureError&) {
    }
    return true;
}

} // namespace

// A JPEG picture printed from its own entropy-coded bits: where the whole file decodes and is printed so, every part
// decodes to the pixels of the whole; where it does not, or its DC values leave those of 8-bit samples, asking for
// the parts may fail but not crash.
void FuzzJpegCopiedParts(FuzzInput input) {
    const QByteArray file = Bytes(input);
    std::unique_ptr<JpegPartWriter> writer;
    try {
        writer = JpegPartWriterFor(file, FuzzMemoryLimit, nullptr);
    } catch (const PictureError&) {
        return;
    }
    if (dynamic_cast<JpegCopiedParts*>(writer.get()) == nullptr) return;
    QImage whole;
    try {
        const LoadedPicture picture = DecodeJpeg(file, FuzzMemoryLimit);
        // A file turned by its Exif orientation is printed from its pixels, not from its blocks.
        if (!picture.JpegFile.isEmpty() && DecodesCarefully(file)) whole = AllPixels(picture);
    } catch (const PictureError&) {
    }
    // The part around a share larger than any JPEG picture is the picture, whose header a file that does not decode
    // has too.
    const QRect picture = writer->PartAround(QRect(0, 0, 1 << 16, 1 << 16));
    const int w = picture.width(), h = picture.height();
    // The whole picture, the parts that lead their DC values from the left, from above and from both, and one amid
    // blocks.
    std::vector<QRect> shares{picture, QRect(w / 2, h / 2, w - w / 2, h - h / 2),
                              QRect(0, h / 2, std::max(1, w / 3), h - h / 2),
                              QRect(w / 2, 0, std::max(1, w / 4), std::max(1, h / 4)),
                              QRect(w / 3 + 3, h / 3 + 5, 13, 11).intersected(picture)};
    std::erase_if(shares, [](const QRect& share) { return share.isEmpty(); });
    std::vector<QRect> parts;
    for (const QRect& share : shares)
        parts.push_back(writer->PartAround(share));
    std::vector<QByteArray> files;
    try {
        files = writer->Parts(parts);
    } catch (const PictureError&) {
        FuzzCheck(whole.isNull() || !DcValuesOf8BitSamples(file, writer->Grey() ? 1 : 3),
                  "a file that decodes has its parts written");
        return;
    }
    FuzzCheck(files.size() == parts.size(), "a file for every part");
    if (whole.isNull()) return;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const QRect shown = writer->ShownArea(parts[i]);
        QImage decoded;
        try {
            decoded = AllPixels(DecodeJpeg(files[i], FuzzMemoryLimit));
        } catch (const PictureError&) {
            FuzzCheck(false, "a part of a file that decodes decodes too");
        }
        FuzzCheck(decoded.size() == shown.size(), "a part decodes to its shown area");
        FuzzCheck(decoded.copy(shares[i].translated(-shown.topLeft())) == whole.copy(shares[i]),
                  "a part shows the pixels of the whole picture");
    }
}
